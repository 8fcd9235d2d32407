' kinetar's transition effects: a contact sheet of every SMPTE wipe the renderer draws, each at
' 25, 50 and 75 % of the way from a warm picture to a cool one, written to effects.png. Nine
' wipes to a row, in code order; the rows printed below say which is which. Then the cross
' dissolve: its halfway frame is the average of the two pictures' colours.
Dim w As Integer = 48
Dim h As Integer = 36
Dim warm As New Picture(w, h)
Dim cool As New Picture(w, h)
For y As Integer = 0 To h - 1
  For x As Integer = 0 To w - 1
    Dim v As Integer = 255 * x \ (w - 1)
    warm.Pixel(x, y) = &hFF0000 + (v * 256)
    If ((x \ 6) + (y \ 6)) Mod 2 = 0 Then
      cool.Pixel(x, y) = &h0040C0
    Else
      cool.Pixel(x, y) = &h40C0FF
    End If
  Next
Next

Dim perRow As Integer = 9
Dim cellW As Integer = 3 * w + 2 * 2 + 8
Dim cellH As Integer = h + 8
Dim sheet As New Picture(perRow * cellW, 15 * cellH)
Dim count As Integer = 0
Dim row As String = ""
For code As Integer = 1 To 353
  Dim known As Boolean = (code <= 8) Or (code >= 21 And code <= 26) Or (code >= 41 And code <= 48)
  known = known Or (code >= 61 And code <= 68) Or (code >= 71 And code <= 74)
  known = known Or (code >= 101 And code <= 114) Or (code >= 119 And code <= 125) Or (code >= 127 And code <= 131)
  known = known Or (code >= 201 And code <= 207) Or (code >= 211 And code <= 214) Or (code >= 221 And code <= 228)
  known = known Or (code >= 231 And code <= 236) Or (code >= 241 And code <= 246) Or (code >= 251 And code <= 254)
  known = known Or (code >= 261 And code <= 264) Or (code >= 301 And code <= 306) Or (code >= 310 And code <= 317)
  known = known Or (code >= 320 And code <= 329) Or (code >= 340 And code <= 345) Or (code >= 350)
  If known Then
    Dim s As New QTEffectSequence(GetQTSMPTEEffect(code), warm, cool, 4)
    Dim left As Integer = (count Mod perRow) * cellW + 4
    Dim top As Integer = (count \ perRow) * cellH + 4
    For quarter As Integer = 1 To 3
      s.Frame = quarter
      Dim frame As Picture = s.Image
      For y As Integer = 0 To h - 1
        For x As Integer = 0 To w - 1
          sheet.Pixel(left + (quarter - 1) * (w + 2) + x, top + y) = frame.Pixel(x, y)
        Next
      Next
    Next
    row = row + " " + Str(code)
    count = count + 1
    If count Mod perRow = 0 Then
      Print "row " + Str(count \ perRow) + ":" + row
      row = ""
    End If
  End If
Next
If row <> "" Then Print "row " + Str(count \ perRow + 1) + ":" + row
Print Str(count) + " wipes"
If sheet.Save(GetFolderItem("effects.png")) Then Print "wrote effects.png"

Dim fade As New QTEffectSequence(GetQTCrossFadeEffect(), warm, cool, 2)
fade.Frame = 1
Dim mid As Color = fade.Image.Pixel(0, 0)
Print warm.Pixel(0, 0)
Print cool.Pixel(0, 0)
Print mid
Print "red " + Str(mid.Red) + ", green " + Str(mid.Green) + ", blue " + Str(mid.Blue)
