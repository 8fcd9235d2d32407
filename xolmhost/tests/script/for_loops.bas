' For loops: Step, counting down, Exit For, Next with the name, a counter declared in the loop.
Dim i As Integer
For i = 1 To 3
  Print i
Next i
' expect: 1
' expect: 2
' expect: 3
For i = 10 To 1 Step -4
  Print i
Next
' expect: 10
' expect: 6
' expect: 2
For i = 1 To 0
  Print "never"
Next
For i = 1 To 100
  If i = 3 Then Exit For
Next
Print i               ' expect: 3
For k As Integer = 1 To 2
  For j As Integer = 1 To 2
    Print k * 10 + j
  Next
Next
' expect: 11
' expect: 12
' expect: 21
' expect: 22
Dim d As Double
For d = 0 To 1 Step 0.5
  Print d
Next
' expect: 0
' expect: 0.5
' expect: 1
For i = 2147483646 To 2147483647
  Print i
Next
' expect: 2147483646
' expect: 2147483647
