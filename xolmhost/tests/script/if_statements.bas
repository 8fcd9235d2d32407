' Block and one-line If.
Dim i As Integer
For i = 1 To 4
  If i = 1 Then
    Print "one"
  ElseIf i = 2 Then
    Print "two"
  ElseIf i = 3 Then
    Print "three"
  Else
    Print "many"
  End If
Next
' expect: one
' expect: two
' expect: three
' expect: many
If i > 4 Then Print "after the loop i is 5"   ' expect: after the loop i is 5
If i < 0 Then Print "no" Else Print "else"    ' expect: else
if true then
  print "keywords in any case"                ' expect: keywords in any case
end if
