' Pipewick: run a command line through the system's command interpreter and read back its
' status and standard output.

Dim sh As New Shell
Print "time-out:  " + Str(sh.TimeOut) + " ms"

sh.Execute("echo hello from the shell")
Print "status:    " + Str(sh.ErrorCode)
Print "output:    " + Left(sh.Result, Len(sh.Result) - 1)

' ErrorCode tells whether the run worked, not how the command ended: a failing command still
' gives 0 and whatever it printed.
sh.Execute("echo partial; exit 3")
Print "exit 3:    " + Str(sh.ErrorCode) + ", output " + Left(sh.Result, Len(sh.Result) - 1)

' A command that runs longer than TimeOut is stopped.
sh.TimeOut = 200
sh.Execute("sleep 5")
Print "sleep 5:   " + Str(sh.ErrorCode) + " (" + sh.Result + ")"
