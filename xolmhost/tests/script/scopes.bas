' Variables declared in a block live until the block ends; a sibling block may reuse the name.
Dim i As Integer
For i = 1 To 2
  Dim total As Integer
  total = total + i
  Print total
Next
' expect: 1
' expect: 2
If True Then
  Dim s As String = "first"
  Print s             ' expect: first
End If
If True Then
  Dim s As Integer = 2
  Print s             ' expect: 2
End If
