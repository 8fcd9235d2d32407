' Sound formats, sounds and the sound settings dialog, as a host program uses them. Run in a
' folder that holds tone.wav, which sox wrote: 400 frames of 16-bit stereo at 8000 Hz.
Dim f As New SoundFormat(44100, 16, 2, "twos")
Print f.Rate
Print f.BytesPerFrame
f.Rate = 22050.5
Print f.Rate
f.Rate = 8000.00001
Print f.Rate
f.Rate = 65536
Print f.Rate
f.Rate = -1
Print f.Rate
f.SampleSize = 40000
Print f.SampleSize
f.ChannelCount = 65538
Print f.ChannelCount
f.Compression = "ab"
Print "[" + f.Compression + "]"

' The settings dialog is cancelled until the script says what the user does.
Dim g As New SoundFormat(22050, 8, 1, "raw ")
Print g.SelectSettings()
Print LastDialogName()
Print g.Rate
SetDialogResponse(True, "rate=44100 channels=2 compression=ima4")
Print g.SelectSettings()
Print g.Rate
Print g.Compression + " " + Str(g.SampleSize) + " " + Str(g.ChannelCount)
Print g.BytesPerFrame
SetDialogResponse(False, "")
Print g.SelectSettings()
Print g.Compression

' A sound made from bytes: 1000 frames of 4 bytes.
Dim samples As String
For i As Integer = 1 To 1000
  samples = samples + ChrB(0) + ChrB(i Mod 256) + ChrB(255) + ChrB(1)
Next
Dim s As Sound = NewSound(samples, 44100, 16, 2, "twos")
Print LenB(s.Samples)
Print s.Samples = samples
Dim sf As SoundFormat = s.SampleFormat
Print sf.Rate
Print sf.Compression + " " + Str(sf.SampleSize) + " " + Str(sf.ChannelCount)
Print NewSound("abc", 8000, 16, 1, "twos") Is Nil

' A WAV file sox wrote, and one that is not there.
Dim tone As Sound = GetFolderItem("tone.wav").OpenAsSound
Print tone.SampleFormat.Compression
Print LenB(tone.Samples)
Print GetFolderItem("missing.wav").OpenAsSound Is Nil
