' Objects of plug-in classes: properties (field and accessor), methods with and without
' parentheses, assignable methods, subclasses, and variables releasing what they held.
' plugin: test_probe
ProbeClearTrace
Dim p As New ProbeBase
Print p.Count                 ' expect: 100
p.Count = 5
Print p.Bump(2)               ' expect: 7
p.Bump 3
Print p.Count                 ' expect: 10
p.Label = "tag"
Print p.Label + p.Label       ' expect: tagtag
p.Slot(1) = 9
Print p.Slot(1)               ' expect: 9
Print p.FirstSlot             ' expect: 0
Dim d As ProbeDerived = New ProbeDerived
Print d.Weigh                 ' expect: 0.5
Print d.Bump(1)               ' expect: 101
Dim base As ProbeBase = d
Print base Is d               ' expect: True
Dim made As ProbeBase = ProbeMake("probederived")
Print made.Bump(0)            ' expect: 100
made = Nil
d = Nil
base = Nil
Print ProbeTrace              ' expect: +base+base+derived+base+derived-derived-base-derived-base
ProbeClearTrace
