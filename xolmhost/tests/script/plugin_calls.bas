' Calls into a plug-in as the host makes them: conversions the declarations ask for, overloads,
' byref variables, and results the script owns.
' plugin: test_probe
Print ProbeSum(1, 2, 0.5, True, &c000010)   ' expect: 1019.5
Print ProbeSum(1.9, 2, 3, False, 0)         ' expect: 6
Print ProbeNot(False)                       ' expect: True
Print ProbeKind(5)                          ' expect: integer
Print ProbeKind("five")                     ' expect: string
Print ProbeEcho("back")                     ' expect: back
Print ProbeEcho(Nil) = ""                   ' expect: True
Print ProbeBuild                            ' expect: built
Dim s As String = "x"
Dim n As Integer = 21
ProbeSwap(s, n)
Print s + " " + Str(n)                      ' expect: <x> 42
ProbeSwap s, n
Print s + " " + Str(n)                      ' expect: <<x>> 84
ProbeClearTrace
