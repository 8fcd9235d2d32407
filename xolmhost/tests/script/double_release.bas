' A plug-in that releases a borrowed argument: the host finds the extra release at the end.
' plugin: test_faulty
' exit: 2
' stderr: release of a dead string
Dim s As String = "borrowed"
ReleaseArgument(s)
