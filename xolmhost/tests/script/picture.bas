' A new Picture is white and of its own size; its pixels are colours; Kind is what plug-ins see.
Dim p As Picture = New Picture(3, 2)
Print p.Width                         ' expect: 3
Print p.Height                        ' expect: 2
Print p.Pixel(2, 1) = &cFFFFFF        ' expect: True
p.Pixel(1, 0) = &c123456
Print p.Pixel(1, 0) = &c123456        ' expect: True
Print p.Pixel(0, 0) = &c123456        ' expect: False
Print p.Kind                          ' expect: 5
p.Kind = 4
Print p.Kind                          ' expect: 4
Print GetFolderItem("no-such-picture.png").OpenAsPicture Is Nil   ' expect: True
