' Kinetar: a new video track filled picture by picture, once in each codec the compression
' settings dialog offers. The movies stay in the current folder: boxes_raw.mov, boxes_png.mov,
' boxes_jpeg.mov, boxes_avc1.mov and boxes_mp4v.mov (play one with ffplay, or turn it into PNG
' frames with ffmpeg -i boxes_png.mov frame%02d.png).

Dim codecs As String = "raw  png  jpeg avc1 mp4v"
Dim n As Integer
Dim x As Integer
Dim y As Integer
For n = 0 To 4
  Dim codec As String = RTrim(Mid(codecs, n * 5 + 1, 4))
  Dim file As FolderItem = GetFolderItem("boxes_" + codec + ".mov")
  If file.Exists Then file.Delete
  Dim movie As EditableMovie = file.CreateMovie

  ' 96 x 64 pixels, 12 frames a second: each frame lasts one unit of the track's time scale.
  Dim track As QTVideoTrack = movie.NewVideoTrack(96, 64, 12)
  ' The dialog is answered in advance (a program's user would pick the settings here). A build
  ' without x264 does not offer avc1: that movie then holds the default uncompressed frames.
  SetDialogResponse(True, "codec=" + codec + " depth=24 quality=768 keyframes=6")
  Dim chosen As Boolean = track.SelectCompressionSettings

  Dim sixth As Picture
  Dim frame As Integer
  For frame = 0 To 11
    ' A red box moving right and a blue one moving down, on white.
    Dim pic As New Picture(96, 64)
    For y = 8 To 23
      For x = frame * 6 To frame * 6 + 15
        pic.Pixel(x, y) = &cD02020
      Next
    Next
    For y = frame * 3 To frame * 3 + 15
      For x = 60 To 75
        pic.Pixel(x, y) = &c2040D0
      Next
    Next
    track.AppendPicture(pic)
    If frame = 6 Then sixth = pic
  Next

  ' The frames go into the track when the track object goes; the movie is saved after it.
  track = Nil
  movie = Nil

  Dim again As EditableMovie = file.OpenEditableMovie
  Dim made As QTTrack = again.Track(1)
  Print codec + ": " + Str(made.TimeDuration) + " frames, " + Str(made.Duration) + " s, " + made.MediaType
  ' Uncompressed 24-bit and PNG frames read back exactly as they went in.
  again.TimeValue = again.TimeScale * 6 / 12
  Dim shown As Picture = again.Picture
  If codec = "raw" Or codec = "png" Then
    Dim differing As Integer = 0
    For y = 0 To 63
      For x = 0 To 95
        If shown.Pixel(x, y) <> sixth.Pixel(x, y) Then differing = differing + 1
      Next
    Next
    Print "  frame 6: " + Str(differing) + " pixels differ from the picture appended"
  End If
  made = Nil
  again = Nil
Next
SetDialogResponse(False, "")
