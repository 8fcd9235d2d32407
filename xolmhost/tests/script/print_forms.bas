' Print shows each kind of value in the host's usual form.
Print 42              ' expect: 42
Print -7              ' expect: -7
Print 2.5             ' expect: 2.5
Print 0.1 + 0.2       ' expect: 0.30000000000000004
Print 1e21            ' expect: 1e+21
Print 3.0             ' expect: 3
Print 1 / 3           ' expect: 0.3333333333333333
Print True            ' expect: True
Print False           ' expect: False
Print Nil             ' expect: Nil
Print &c0080FF        ' expect: &c0080FF
Print "say ""hi"""    ' expect: say "hi"
Print ""              ' expect: 
Print                 ' expect: 
Dim n As Single = 0.1
Print n               ' expect: 0.1
