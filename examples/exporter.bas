' Kinetar's graphics exporter: one picture saved as a file of every format the media library
' writes, each under the exporter's own extension.

' A small picture: three coloured bands over white, a dark stripe at the bottom.
Dim pic As New Picture(64, 32)
For y As Integer = 0 To 31
  For x As Integer = 0 To 63
    If y >= 24 Then
      pic.Pixel(x, y) = &c202020
    ElseIf x < 16 Then
      pic.Pixel(x, y) = &cE03020
    ElseIf x < 32 Then
      pic.Pixel(x, y) = &c20A040
    ElseIf x < 48 Then
      pic.Pixel(x, y) = &c3050D0
    End If
  Next
Next

Dim formats As String = "PNGf JPEG BMPf TIFF GIFf TPIC PICT qtif WEBP"
For i As Integer = 0 To 8
  Dim format As String = Mid(formats, i * 5 + 1, 4)
  Dim exporter As QTGraphicsExporter = GetQTGraphicsExporter(format)
  Dim name As String = "exported." + exporter.DefaultExtension
  Print format + ": " + name + " saved " + Str(exporter.SavePicture(GetFolderItem(name), pic)) _
    + ", type " + exporter.OutputFileType + ", creator " + exporter.OutputFileCreator _
    + ", settings dialog " + Str(exporter.HasSettingsDialog)
Next

' JPEG at a lower quality is a smaller file; a target data size picks the quality itself.
Dim jpeg As QTGraphicsExporter = GetQTGraphicsExporter("JPEG")
Dim normal As Integer = GetFolderItem("exported.jpg").Length
jpeg.CompressionQuality = 100
Dim small As FolderItem = GetFolderItem("small.jpg")
Print "lower quality is smaller: " + Str(jpeg.SavePicture(small, pic) And small.Length < normal)
jpeg.DesiredTargetDataSize = 1000
Print "at most 1000 bytes: " + Str(jpeg.SavePicture(small, pic) And small.Length <= 1000)

' The PNG file holds the picture's pixels exactly.
Dim back As Picture = GetFolderItem("exported.png").OpenAsPicture
Print "PNG read back: " + Str(back.Width) + " x " + Str(back.Height) + ", same pixel: " _
  + Str(back.Pixel(40, 10) = pic.Pixel(40, 10) And back.Pixel(60, 30) = pic.Pixel(60, 30))

' A format no exporter writes gives nil; the settings dialog is answered by the host.
Print "no exporter for 'ab': " + Str(GetQTGraphicsExporter("ab") Is Nil)
SetDialogResponse(True, "quality=900")
Print "settings confirmed: " + Str(jpeg.RequestSettings) + ", quality " + Str(jpeg.CompressionQuality) _
  + " (" + LastDialogName() + ")"

For i As Integer = 0 To 8
  Dim name As String = "exported." + GetQTGraphicsExporter(Mid(formats, i * 5 + 1, 4)).DefaultExtension
  GetFolderItem(name).Delete
Next
small.Delete
