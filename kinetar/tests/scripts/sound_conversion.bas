' A movie's sound track converted by a host program. Run in a folder that holds clip.mov, which
' ffmpeg wrote (one second of video, and of 22050 Hz stereo sound in IMA4), with the sound
' track's packets copied out unchanged to track.aifc and ffmpeg's own decoding of them in
' decoded.wav.
Dim m As EditableMovie = GetFolderItem("clip.mov").OpenEditableMovie
Dim t As QTTrack = m.Track(2)
Print t.MediaType
Print t.TimeDuration
t = Nil
m = Nil

Dim track As Sound = GetFolderItem("track.aifc").OpenAsSound
Dim packed As SoundFormat = track.SampleFormat
Print packed.Compression + " " + Str(packed.ChannelCount) + " " + Str(packed.Rate)
Print LenB(track.Samples)

' To 16-bit samples: exactly what ffmpeg decodes.
Dim plain As New SoundFormat(22050, 16, 2, "sowt")
Dim decoder As SoundConverter = GetSoundConverter(packed, plain)
Dim samples As String = decoder.Convert(track.Samples)
Print LenB(samples)
Print samples = GetFolderItem("decoded.wav").OpenAsSound.Samples

' Then to telephone sound: mono µ-law at 8000 Hz, and back into IMA4.
Dim phone As SoundConverter = GetSoundConverter(plain, New SoundFormat(8000, 16, 1, "ulaw"))
Print LenB(phone.Convert(samples))
Dim packer As SoundConverter = GetSoundConverter(plain, packed)
Print LenB(packer.Convert(samples)) = LenB(track.Samples)

'What cannot be converted gives nothing: a format without an encoder, part of a packet group.
Print GetSoundConverter(plain, New SoundFormat(22050, 8, 1, "MAC3")) Is Nil
Print LenB(decoder.Convert(LeftB(track.Samples, 67)))
