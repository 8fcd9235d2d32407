' A host program's view of kinetar: run in a folder that holds clip.mov, two seconds of
' 10 frames a second at movie time scale 600, written by ffmpeg.
Dim clip As FolderItem = GetFolderItem("clip.mov")
Dim m As EditableMovie = clip.OpenEditableMovie
Print m.TrackCount
Print m.Duration
Dim t As QTTrack = m.Track(1)
Print t.MediaType
Dim frames As Integer = 0
t.FindFirstSample
While Not m.EOF
  frames = frames + 1
  t.FindNextSample
Wend
Print frames
m.Position = 0.75
Print m.TimeValue
t = Nil
m = Nil

' A new movie keeps its user data in its file.
Dim made As FolderItem = GetFolderItem("made.mov")
Dim created As EditableMovie = made.CreateMovie
created.UserData.AddUserData("note", "hello")
created = Nil
Dim reopened As EditableMovie = made.OpenEditableMovie
Dim v As String
Print reopened.UserData.GetUserData("note", 1, v)
Print v

' The player control's position, through its movie controller.
Dim p As MoviePlayer = OpenMoviePlayer(clip)
p.Position = 1.5
Print p.ControllerTime
Print p.Position
p.Position = -4
Print p.ControllerTime
