#!/usr/bin/env python3
# Prints the key buttons of skin/XML/DeviceXml/keyboarddevice.xml: a full-size keyboard with
# a macro column, keys placed in units of U pixels, each "key_N" lit as "light_N".
# Labels only where they fit the key; the tool text names every key.
U = 12.8
MX = 1.25
rows = []  # (ui index, label, x units, y units, w units, h units)
def key(i, label, x, y, w=1.0, h=1.0):
    rows.append((i, label, x, y, w, h))
# macro column
for r, i in enumerate(range(120, 125)):
    key(i, "M%d" % (r + 1), 0, 1.5 + r)
# function row
key(0, "Esc", MX + 0, 0)
for n in range(4): key(1 + n, "F%d" % (1 + n), MX + 2 + n, 0)
for n in range(4): key(5 + n, "F%d" % (5 + n), MX + 6.5 + n, 0)
for n in range(4): key(9 + n, "F%d" % (9 + n), MX + 11 + n, 0)
key(13, "PS", MX + 15.25, 0); key(14, "SL", MX + 16.25, 0); key(15, "PB", MX + 17.25, 0)
key(16, "GM", MX + 18.5, 0)
# row 1
y = 1.5
key(21, "`", MX, y)
for n, lab in enumerate("1234567890"): key(22 + n, lab, MX + 1 + n, y)
key(32, "-", MX + 11, y); key(33, "=", MX + 12, y); key(34, "Bksp", MX + 13, y, 2)
key(35, "Ins", MX + 15.25, y); key(36, "Hm", MX + 16.25, y); key(37, "PU", MX + 17.25, y)
key(38, "NL", MX + 18.5, y); key(39, "/", MX + 19.5, y); key(40, "*", MX + 20.5, y); key(41, "-", MX + 21.5, y)
# row 2
y = 2.5
key(42, "Tab", MX, y, 1.5)
for n, lab in enumerate("QWERTYUIOP"): key(43 + n, lab, MX + 1.5 + n, y)
key(53, "[", MX + 11.5, y); key(54, "]", MX + 12.5, y); key(55, "\\", MX + 13.5, y, 1.5)
key(56, "Del", MX + 15.25, y); key(57, "End", MX + 16.25, y); key(58, "PD", MX + 17.25, y)
key(59, "7", MX + 18.5, y); key(60, "8", MX + 19.5, y); key(61, "9", MX + 20.5, y); key(119, "+", MX + 21.5, y, 1, 2)
# row 3
y = 3.5
key(63, "Caps", MX, y, 1.75)
for n, lab in enumerate("ASDFGHJKL"): key(64 + n, lab, MX + 1.75 + n, y)
key(73, ";", MX + 10.75, y); key(74, "'", MX + 11.75, y); key(75, "Enter", MX + 12.75, y, 2.25)
key(76, "4", MX + 18.5, y); key(77, "5", MX + 19.5, y); key(78, "6", MX + 20.5, y)
# row 4
y = 4.5
key(84, "Shift", MX, y, 2.25)
for n, lab in enumerate("ZXCVBNM"): key(85 + n, lab, MX + 2.25 + n, y)
key(92, ",", MX + 9.25, y); key(93, ".", MX + 10.25, y); key(94, "/", MX + 11.25, y); key(95, "Shift", MX + 12.25, y, 2.75)
key(96, "\u2191", MX + 16.25, y)
key(97, "1", MX + 18.5, y); key(98, "2", MX + 19.5, y); key(99, "3", MX + 20.5, y); key(118, "Ent", MX + 21.5, y, 1, 2)
# row 5
y = 5.5
x = MX
for i, lab, w in [(105, "Ctrl", 1.25), (106, "Win", 1.25), (107, "Alt", 1.25), (108, "", 6.25),
                  (109, "Alt", 1.25), (110, "Fn", 1.25), (111, "Menu", 1.25), (112, "Ctrl", 1.25)]:
    key(i, lab, x, y, w); x += w
key(113, "\u2190", MX + 15.25, y); key(114, "\u2193", MX + 16.25, y); key(115, "\u2192", MX + 17.25, y)
key(116, "0", MX + 18.5, y, 2); key(117, ".", MX + 20.5, y)

OX, OY = 2, 3
out = []
for i, lab, x, yy, w, h in rows:
    l = int(round(OX + x * U)); t = int(round(OY + yy * U))
    r = int(round(OX + (x + w) * U)) - 1; b = int(round(OY + (yy + h) * U)) - 1
    fits = len(lab) == 1 or (lab != "" and w * U >= 6 * len(lab) + 6 and not (lab[0] == "F" and lab[1:].isdigit()))
    if not fits:
        lab = ""
    lab = lab.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")
    text = f' text="{lab}"' if lab else ""
    out.append(f'          <DeviceKeyButton name="key_{i}" userdata="light_{i}" float="true" pos="{l},{t},{r},{b}"{text} style="kb_key_style"/>')
width = int(round(OX * 2 + (MX + 22.5) * U)); height = int(round(OY * 2 + 6.5 * U))
print("\n".join(out))
print("<!-- size", width, height, "keys", len(rows), "-->")
