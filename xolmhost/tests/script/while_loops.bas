' While loops, Exit While, and Exit For from inside a While.
Dim n As Integer = 3
While n > 0
  Print n
  n = n - 1
Wend
' expect: 3
' expect: 2
' expect: 1
While True
  n = n + 1
  If n = 5 Then Exit While
Wend
Print n               ' expect: 5
Dim i As Integer
For i = 1 To 3
  While True
    Exit For
  Wend
Next
Print i               ' expect: 1
