' A plug-in that makes a string and forgets it: the run ends by listing it, with status 2.
' plugin: test_probe
' exit: 2
' stderr: live string #
Print "before"            ' expect: before
ProbeLeak
