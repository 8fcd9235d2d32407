' Pipewick: run a command line through the system's command interpreter (sh on POSIX systems,
' cmd.exe on Windows) and read back its status and standard output.

Dim sh As New Shell
Print "time-out:  " + Str(sh.TimeOut) + " ms"

' The output ends with the interpreter's line ending (and, from cmd.exe's echo, the blank before
' the " > file" that the runner adds to the command line on Windows); RTrim takes them off.
sh.Execute("echo hello from the shell")
Print "status:    " + Str(sh.ErrorCode)
Print "output:    " + RTrim(sh.Result)

' ErrorCode tells whether the run worked, not how the command ended: a command that fails still
' gives 0, with whatever it printed (nothing, here).
sh.Execute("exit 3")
Print "exit 3:    " + Str(sh.ErrorCode) + ", output [" + sh.Result + "]"

' A command that runs longer than TimeOut is stopped. Where the two interpreters share no
' command, TargetWindows chooses.
Dim wait As String = "sleep 5"
If TargetWindows Then wait = "ping -n 6 127.0.0.1"
sh.TimeOut = 200
sh.Execute(wait)
Print "5 s wait:  " + Str(sh.ErrorCode) + " (" + sh.Result + ")"
