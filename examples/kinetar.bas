' Kinetar: editable movies kept in movie files, reached through FolderItem.

Dim file As FolderItem = GetFolderItem("example.mov")
If file.Exists Then file.Delete

' CreateMovie makes a new, empty movie file and an EditableMovie over it.
Dim movie As EditableMovie = file.CreateMovie
Print "created:     " + Str(Not (movie Is Nil))
Print "tracks:      " + Str(movie.TrackCount)
Print "time scale:  " + Str(movie.TimeScale)
Print "duration:    " + Str(movie.Duration) + " s"

' User data travels with the movie file.
movie.UserData.AddUserData("name", "A movie made by a script")
movie.UserData.AddUserData("cmt ", "first comment")
movie.UserData.AddUserData("cmt ", "second comment")
Print "comments:    " + Str(movie.UserData.UserDataCount("cmt "))

' The movie is saved into its file when its last reference goes away.
movie = Nil
Print "file exists: " + Str(file.Exists)

Dim again As EditableMovie = file.OpenEditableMovie
Dim text As String
If again.UserData.GetUserData("name", 1, text) Then Print "name:        " + text
If again.UserData.GetUserData("cmt ", 2, text) Then Print "comment 2:   " + text
again = Nil
file.Delete
Print "cleaned up:  " + Str(Not file.Exists)
