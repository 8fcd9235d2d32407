' FolderItem names a path, whether or not a file is there.
Dim f As FolderItem = GetFolderItem("missing.txt")
Print f.Exists                        ' expect: False
Print f.Length                        ' expect: 0
Print Right(f.NativePath, 11)         ' expect: missing.txt
Print Len(f.NativePath) > 12          ' expect: True
f.Delete
Print GetFolderItem("") Is Nil        ' expect: True
Print GetFolderItem(".").Exists       ' expect: True
