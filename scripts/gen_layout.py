# Generates app/ORVEXDizuzO300.uir, the layout file (a Qt Designer form):
#   python3 scripts/gen_layout.py
# Every button has a mnemonic (&), one letter per window: the main panel together with each
# page, and the traffic view on its own.
# Edit the panels here, not in the generated file; after merging changes to this script, run it
# again rather than merging the generated file.
# The main panel and the traffic view are built from layouts, so graphs and value groups grow
# with the window and the panel scrolls when the screen is smaller than the panel needs. Each
# control is still made by the helpers below with an x, y, width and height: inside a layout the
# position is ignored and the width and height are only the start size (give a control a
# minimum size with minsize() where it must not shrink). The pages (Para1, Para2, Calib) keep
# their absolute geometry and sit in the main panel's page area.
import os
import html
out = []
def esc(s): return html.escape(s, quote=False)
def prop(name, kind, value):
    return f'<property name="{name}"><{kind}>{value}</{kind}></property>'
def geom(x, y, w, h):
    return f'<property name="geometry"><rect><x>{x}</x><y>{y}</y><width>{w}</width><height>{h}</height></rect></property>'
def w(cls, name, x, y, ww, hh, *props, children=""):
    return f'<widget class="{cls}" name="{name}">{geom(x,y,ww,hh)}{"".join(props)}{children}</widget>\n'
def label(name, text, x, y, ww=150, hh=20, bold=False):
    extra = prop("styleSheet", "string", "font-weight:bold;") if bold else ""
    return w("QLabel", name, x, y, ww, hh, prop("text", "string", esc(text)), extra)
# Indicators repaint with every reply: a display of their own (NumericIndicator, right-aligned,
# bold), no style sheet (style sheets make Qt paint a widget the slow way).
BOLD = '<property name="font"><font><bold>true</bold></font></property>'
def spin(name, x, y, ww, hh, lo, hi, val, ro=False, tip=""):
    if ro: return indicator(name, x, y, ww, hh, lo, hi, val, 0, tip)
    ps = [prop("minimum","number",lo), prop("maximum","number",hi), prop("value","number",val)]
    if tip: ps.append(prop("toolTip","string",esc(tip)))
    return w("QSpinBox", name, x, y, ww, hh, *ps)
def dspin(name, x, y, ww, hh, lo, hi, val, dec, ro=False, tip=""):
    if ro: return indicator(name, x, y, ww, hh, lo, hi, val, dec, tip)
    ps = [prop("decimals","number",dec), prop("minimum","double",lo), prop("maximum","double",hi), prop("value","double",val)]
    if tip: ps.append(prop("toolTip","string",esc(tip)))
    return w("QDoubleSpinBox", name, x, y, ww, hh, *ps)
def indicator(name, x, y, ww, hh, lo, hi, val, dec, tip):
    ps = [prop("decimals","number",dec), prop("minimum","double",lo), prop("maximum","double",hi),
          prop("value","double",val), BOLD]
    if tip: ps.append(prop("toolTip","string",esc(tip)))
    return w("NumericIndicator", name, x, y, ww, hh, *ps)
def button(name, text, x, y, ww, hh, checkable=False, checked=False, tip="", style="", enabled=True):
    ps = [prop("text","string",esc(text))]
    if not enabled: ps.append(prop("enabled","bool","false"))
    if checkable: ps += [prop("checkable","bool","true"), prop("checked","bool","true" if checked else "false")]
    if tip: ps.append(prop("toolTip","string",esc(tip)))
    if style: ps.append(prop("styleSheet","string",esc(style)))
    return w("QPushButton", name, x, y, ww, hh, *ps)
def check(name, text, x, y, ww, hh, checked=False, on=None, off=None, tip=""):
    ps = [prop("text","string",esc(text)), prop("checked","bool","true" if checked else "false")]
    if on is not None:
        ps += [f'<property name="onText" stdset="0"><string>{esc(on)}</string></property>',
               f'<property name="offText" stdset="0"><string>{esc(off)}</string></property>']
    if tip: ps.append(prop("toolTip","string",esc(tip)))
    return w("QCheckBox", name, x, y, ww, hh, *ps)
def radio(name, text, x, y, ww, hh, checked=False):
    return w("QRadioButton", name, x, y, ww, hh, prop("text","string",esc(text)),
             prop("checked","bool","true" if checked else "false"), prop("autoExclusive","bool","false"))
def combo(name, x, y, ww, hh, items, idx=0, tip=""):
    its = "".join(f'<item><property name="text"><string>{esc(t)}</string></property></item>' for t in items)
    ps = [prop("currentIndex","number",idx)]
    if tip: ps.append(prop("toolTip","string",esc(tip)))
    return f'<widget class="QComboBox" name="{name}">{geom(x,y,ww,hh)}{"".join(ps)}{its}</widget>\n'
def group(name, title, x, y, ww, hh, children):
    return w("QGroupBox", name, x, y, ww, hh, prop("title","string",esc(title)), children=children)
def panel(name, resource, ww, hh, title, children, minimum=None):
    least = f'<property name="minimumSize"><size><width>{minimum[0]}</width><height>{minimum[1]}</height></size></property>' if minimum else ""
    return (f'<widget class="QWidget" name="{name}">{geom(0,0,ww,hh)}{least}'
            f'<property name="resource" stdset="0"><number>{resource}</number></property>'
            f'<property name="title" stdset="0"><string>{esc(title)}</string></property>'
            f'{children}</widget>\n')
def plot(name, x, y, ww, hh, visible=True, xl="", yl="", extra=None):
    ps = [] if visible else [prop("visible","bool","false")]
    for k, v in (extra or {}).items():
        kind = "bool" if isinstance(v, bool) else "double"
        val = ("true" if v else "false") if isinstance(v, bool) else v
        ps.append(f'<property name="{k}" stdset="0"><{kind}>{val}</{kind}></property>')
    ps += [f'<property name="xLabel" stdset="0"><string>{esc(xl)}</string></property>',
           f'<property name="yLabel" stdset="0"><string>{esc(yl)}</string></property>']
    return w("QCustomPlot", name, x, y, ww, hh, *ps)

# ---- layout helpers ----
def with_props(xml, *props):
    # Adds properties to the outermost widget of `xml` (right after its opening tag).
    i = xml.index(">") + 1
    return xml[:i] + "".join(props) + xml[i:]
def size_prop(name, ww, hh):
    return f'<property name="{name}"><size><width>{ww}</width><height>{hh}</height></size></property>'
def minsize(xml, ww=0, hh=0): return with_props(xml, size_prop("minimumSize", ww, hh))
def policy(xml, h="Preferred", v="Preferred"):
    return with_props(xml, f'<property name="sizePolicy"><sizepolicy hsizetype="{h}" vsizetype="{v}">'
                           f'<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>')
def grows(xml, ww=0, hh=0):  # a control that takes the room the window gives it
    return policy(minsize(xml, ww, hh), "Expanding", "Expanding")
def widens(xml, ww=0):       # grows sideways only
    return policy(minsize(xml, ww, 0), "Expanding", "Fixed")
def item(xml, row=None, col=None, rowspan=1, colspan=1):
    at = "" if row is None else f' row="{row}" column="{col}" rowspan="{rowspan}" colspan="{colspan}"'
    return f'<item{at}>{xml}</item>\n'
def stretch(name, vertical=False):
    o = "Qt::Vertical" if vertical else "Qt::Horizontal"
    return (f'<spacer name="{name}"><property name="orientation"><enum>{o}</enum></property>'
            '<property name="sizeHint" stdset="0"><size><width>0</width><height>0</height></size></property></spacer>')
def layout(cls, name, items, margin=0, spacing=6, **attrs):
    # Items are widget or layout XML, or (xml, row, column[, rowspan, colspan]) in a grid.
    a = "".join(f' {k}="{v}"' for k, v in attrs.items())
    ps = f'<property name="spacing"><number>{spacing}</number></property>'
    ps += "".join(f'<property name="{m}Margin"><number>{margin}</number></property>'
                  for m in ("left", "top", "right", "bottom"))
    body = "".join(item(*x) if isinstance(x, tuple) else item(x) for x in items)
    return f'<layout class="{cls}" name="{name}"{a}>{ps}{body}</layout>'
def hbox(name, items, **kw): return layout("QHBoxLayout", name, items, **kw)
def vbox(name, items, **kw): return layout("QVBoxLayout", name, items, **kw)
def grid(name, items, **kw): return layout("QGridLayout", name, items, **kw)
def box(cls, name, *props, lay="", children=""):  # a container whose children are placed by `lay`
    return f'<widget class="{cls}" name="{name}">{"".join(props)}{lay}{children}</widget>\n'
def lgroup(name, title, lay, *props):
    return box("QGroupBox", name, prop("title", "string", esc(title)), *props, lay=lay)
def unit(xml, u):
    # The unit after a number: inside the box, after its digits (not part of the value).
    sep = "" if xml.lstrip().startswith('<widget class="NumericIndicator"') else " "
    return with_props(xml, prop("suffix", "string", esc(sep + u)))
def capped(xml, ww, most=150):  # grows sideways up to `most` pixels: digits stay near their label
    return with_props(widens(xml, ww), size_prop("maximumSize", most, 16777215))
def add_cell(lay, xml, row, col, rowspan=1, colspan=1):  # one more cell for a grid layout
    i = lay.rindex("</layout>")
    return lay[:i] + item(xml, row, col, rowspan, colspan) + lay[i:]
def pairs(name, rows, **kw):
    # A grid of label and value pairs: each row a list of (label, value) XML, None for a gap.
    cells = []
    for r, row in enumerate(rows):
        for c, pair in enumerate(row):
            if pair:
                cells += [(pair[0], r, 2 * c), (pair[1], r, 2 * c + 1)]
    n = max(len(r) for r in rows)
    kw.setdefault("columnstretch", ",".join(["0,1"] * n))
    return grid(name, cells, margin=8, **kw)

# ---- main panel ----
# The header strip keeps absolute geometry: the brand's logo and text lines are placed on it
# by their coordinates.
header = w("QFrame", "DECOHeader", 0, 0, 1010, 62, prop("styleSheet","string","background-color:#0080ff;border:none;"),
           size_prop("minimumSize", 0, 62), size_prop("maximumSize", 16777215, 62),
           children=w("QLabel", "PICTLogo", 300, 10, 140, 22, prop("text","string","")))
# The status line changes its text with every exchange. A label in a layout asks the whole
# window to lay itself out again at each change (and the scroll area then repaints all of it),
# so the label sits alone in a box without a layout that the box's own size fills. It shows the
# newest text cut with an ellipsis where it is too long (the whole text in its tooltip); a click
# on it opens the message history.
status = w("QWidget", "BOXStatus", 8, 68, 392, 30, prop("fillWithChild","bool","true"),
       children=w("ElidingLabel", "TXTStatus", 0, 0, 392, 30, prop("text","string","InitVars"),
       prop("frameShape","enum","QFrame::StyledPanel"), prop("frameShadow","enum","QFrame::Sunken"),
       prop("styleSheet","string","background:palette(base);color:palette(text);padding-left:4px;font-weight:bold;"),
       '<property name="cursor"><cursorShape>PointingHandCursor</cursorShape></property>',
       prop("toolTip","string","Status of the last operation; click for the message history")))
history = minsize(button("TOGGBTN_Messages", "Histor&y", 404, 68, 70, 30, True, False,
                         tip="Every status text with its time: errors and warnings marked, to copy or clear"), 70, 30)
target = lgroup("GRPTarget", "Target", hbox("LAYTarget", [
    radio("RBTRam", "RAM", 8, 16, 56, 18, True), radio("RBTEeprom", "EEPROM", 64, 16, 74, 18),
    radio("RBTFile", "File", 142, 16, 56, 18)], margin=4))
commands = hbox("LAYCommands", [
    policy(minsize(status, 260, 30), "Expanding", "Fixed"),
    history,
    label("LBLPort", "Port", 408, 73, 30, 20),
    minsize(combo("DropDCom", 440, 69, 160, 28, [], tip="Serial port of the sensor; choosing one sets the line up again"), 200, 0),
    target,
    minsize(button("BTNGet", "&Get", 820, 68, 88, 30, tip="Read both parameter pages from the target"), 88, 30),
    minsize(button("BTNSend", "&Send", 914, 68, 88, 30, tip="Write both parameter pages to the target"), 88, 30)])
# The pages are loaded into this area, one on top of the other; the area is as large as the
# largest page.
PAGE_W, PAGE_H = 380, 404
pages = box("QWidget", "PAGEHost", size_prop("minimumSize", PAGE_W, PAGE_H),
            '<property name="pageHost" stdset="0"><bool>true</bool></property>',
            lay=grid("LAYPages", []))
toggles = hbox("LAYPageToggles", [
    button("TOGGBTN_Para1", "Para &1", 8, 578, 122, 30, True, True,
           tip="First parameter page: measuring mode, tolerance, analog output and the sensor's own settings"),
    button("TOGGBTN_Para2", "Para &2", 133, 578, 122, 30, True, False,
           tip="Second parameter page: laser power, video threshold, CCD gain, threshold source, auto-power and auto-tracking"),
    button("TOGGBTN_Calib", "&Calibration", 258, 578, 122, 30, True, False)])
big = "font-weight:bold;font-size:11pt;"
loops = hbox("LAYLoops", [minsize(x, 0, 44) for x in (
    button("BTNRun", "&Run", 8, 620, 90, 44, tip="Live measured values, bar graph and strip chart", style=big),
    button("BTNVideo", "&Video", 102, 620, 90, 44, tip="Live CCD video signal with its threshold", style=big),
    # Red text, in a red the platform picks to stand out from the palette's button colour.
    with_props(button("BTNStop", "St&op", 196, 620, 90, 44, tip="Stop the running loop", style=big),
               '<property name="alertText" stdset="0"><bool>true</bool></property>'),
    button("ButtonTeach", "&Teach", 290, 620, 90, 44, tip="Teach the current value as the new set point"))])
# The message history: a pane under the status line, shown by the History toggle or a click on
# the status line.
tool = lambda name, text, tip: w("QToolButton", name, 0, 0, 90, 26, prop("text","string",esc(text)), prop("toolTip","string",esc(tip)))
# Opening the history makes the window as much taller as the screen allows ("growsWindow"), so
# nothing else scrolls or is cut.
messages = box("QWidget", "PANEMessages", prop("visible","bool","false"),
               '<property name="growsWindow" stdset="0"><bool>true</bool></property>', lay=hbox("LAYMessages", [
    grows(w("QListWidget", "LISTMessages", 0, 0, 600, 130, prop("toolTip","string","Status texts, newest at the bottom"),
            prop("alternatingRowColors","bool","true"), prop("uniformItemSizes","bool","true"),
            prop("selectionMode","enum","QAbstractItemView::ExtendedSelection")), 300, 110),
    vbox("LAYMessageButtons", [
        tool("BTNMessagesCopy", "Copy all", "Copy every message with its time to the clipboard"),
        tool("BTNMessagesClear", "Clear", "Empty the message history"),
        stretch("SPCMessages", vertical=True)])]))
# Where the values on the pages came from: the tool's start values until a Get or a file load.
source = policy(with_props(w("ElidingLabel", "TXTPageSource", 8, 100, 380, 22,
                 prop("text","string","Parameters: not read from a sensor"), prop("margin","number",2),
                 prop("toolTip","string","Where the values on the parameter pages came from")),
                 size_prop("minimumSize", 0, 22), size_prop("maximumSize", 16777215, 22)), "Expanding", "Fixed")
left = vbox("LAYLeft", [source, pages, toggles, loops, stretch("SPCLeft", vertical=True)])
# Video graph and strip chart share one place: one of them is shown at a time.
graphs = grid("LAYGraphs", [
    (grows(plot("GRAPHVideo", 396, 105, 608, 300, xl="Position on the CCD line", yl="Video signal", extra={"yMin": 0, "yMax": 1024, "xMin": 1, "xMax": 1024}), 300, 190), 0, 0),
    (grows(plot("STRIPRaw", 396, 105, 608, 300, visible=False, xl="Time before now", yl="Measured value"), 300, 190), 0, 0)])
zoom = hbox("LAYStripZoom", [
    button("TOGGBTN_StripPause", "Pause scrolli&ng", 396, 405, 120, 24, True, False,
           tip="Hold the strip chart still; the run loop goes on, and the chart catches up when scrolling resumes"),
    button("BTNStripReset", "Reset &zoom", 520, 405, 100, 24,
           tip="Back to the automatic range after zooming with the mouse wheel or dragging the strip chart"),
    label("LBLStripHistory", "History", 626, 407, 48),
    combo("RINGStripHistory", 676, 405, 80, 24, ["10 s", "1 min", "10 min", "1 h"], 1,
          tip="How much of the past the strip chart shows"),
    stretch("SPCStripZoom"),
    check("BINSWStripZoom", "Zoom to set point", 844, 407, 160, 20, False,
          tip="Checked: the strip chart shows the set point +/- tolerance; unchecked: the whole measuring range")])
bar = grows(plot("GRAPHBar", 396, 428, 608, 92, xl="Position on the CCD line", extra={"yMin": 0, "yMax": 1.05, "xMin": 1, "xMax": 1024, "yTicks": False}), 300, 72)
ana = lgroup("CTRLAnaOutput", "Analog output", pairs("LAYAnaOutput", [
    [(label("LBLAnaMax", "Max", 8, 22, 30), capped(unit(spin("NUMAnaMax", 40, 20, 70, 24, 0, 65535, 0, True, tip="Held maximum of the analog output, in pixels like the measured value"), "px"), 86))],
    [(label("LBLAnaMin", "Min", 8, 50, 30), capped(unit(spin("NUMAnaMin", 40, 48, 70, 24, 0, 65535, 0, True, tip="Held minimum of the analog output, in pixels like the measured value"), "px"), 86))]]),
    prop("enabled","bool","false"), prop("toolTip","string","Held extremes of the analog output"))
window = hbox("LAYEdgeWindow", [
    capped(unit(spin("NEDITEdgeLeft", 220, 108, 68, 24, 0, 65535, 1, tip="Left limit of the edge window"), "px"), 84, 120),
    label("LBLEdgeDash", "to", 292, 110, 16),
    capped(unit(spin("NEDITEdgeRight", 308, 108, 68, 24, 0, 65535, 1024, tip="Right limit of the edge window"), "px"), 84, 120),
    stretch("SPCEdgeWindow")])
vals = pairs("LAYValues", columnstretch="0,0,0,0,0,1", rows=[
    [(label("LBLMvalue", "Measured value", 10, 22, 110, bold=True), capped(unit(spin("NUMMvalue", 120, 20, 80, 24, 0, 65535, 0, True, tip="The measured value: an edge position, the distance of the edges or their centre, as the measuring mode says").replace(
        BOLD, '<property name="font"><font><pointsize>15</pointsize><bold>true</bold></font></property>'), "px"), 120, 190)),
     (label("LBLLedge", "Left edge", 210, 22, 80), capped(unit(spin("NUMLedge", 290, 20, 70, 24, 0, 65535, 0, True, tip="Position of the left edge on the CCD line"), "px"), 86))],
    [(with_props(label("LBLMvalue2", "Value (mirror)", 10, 50, 110), prop("toolTip","string","The measured value once more; the same number as Measured value")), capped(unit(spin("NUMMvalue2", 120, 48, 80, 24, 0, 65535, 0, True, tip="Value (mirror): the measured value once more, where the calibration page and the analog output read it; the same number as Measured value"), "px"), 96)),
     (label("LBLRedge", "Right edge", 210, 50, 80), capped(unit(spin("NUMRedge", 290, 48, 70, 24, 0, 65535, 0, True, tip="Position of the right edge on the CCD line"), "px"), 86))],
    [(label("LBLMicron", "Micrometres", 10, 78, 110), capped(unit(spin("NUMMicron", 120, 76, 80, 24, -2147483647, 2147483647, 0, True, tip="The measured value in micrometres, as the sensor's calibration gives it"), "µm"), 96)),
     (label("LBLTolMirror", "Tolerance", 210, 78, 80), capped(unit(spin("NUMTolerance", 290, 76, 70, 24, 0, 65535, 100, True), "px"), 86))],
    [(label("LBLSetpoint", "Set point", 10, 110, 70), capped(unit(spin("NUMSetpoint", 80, 108, 80, 24, 0, 65535, 512, tip="Set point, sent with the first parameter page"), "px"), 96)),
     (label("LBLEdgeL", "Window", 170, 110, 50), window)]])
vals = add_cell(vals, ana, 0, 4, 4, 1)
# The number boxes stop growing at their largest width: the room a wide window gives goes to
# the empty column at the right, so that each number stays next to its label.
vals = add_cell(vals, stretch("SPCValues"), 0, 5)
values = lgroup("GRPValues", "Measured values", vals)
right = vbox("LAYRight", [graphs, zoom, bar, values], stretch="3,0,1,0")
# ---- statistics of the measured value, recording and export (a row below the rest) ----
stats = pairs("LAYStats", columnstretch="0,0,0,0,0,0,0,0,0,1", rows=[
    [(label("LBLStatCount", "Count", 10, 22, 50), capped(spin("NUMStatCount", 62, 20, 84, 24, 0, 1e12, 0, True, tip="Measured values since the last reset"), 84)),
     (label("LBLStatMin", "Min", 156, 22, 40), capped(unit(spin("NUMStatMin", 196, 20, 70, 24, 0, 65535, 0, True, tip="Smallest measured value since the last reset"), "px"), 86)),
     (label("LBLStatMax", "Max", 276, 22, 40), capped(unit(spin("NUMStatMax", 316, 20, 70, 24, 0, 65535, 0, True, tip="Largest measured value since the last reset"), "px"), 86)),
     (label("LBLStatInTol", "In tol.", 396, 22, 60), capped(unit(dspin("NUMStatInTol", 456, 20, 70, 24, 0, 100, 0, 1, True, tip="Share of the values inside set point +/- tolerance"), "%"), 80))],
    [(label("LBLStatMean", "Mean", 10, 54, 50), capped(unit(dspin("NUMStatMean", 62, 52, 84, 24, 0, 65535, 0, 2, True, tip="Mean of the measured values since the last reset"), "px"), 96)),
     (label("LBLStatStdDev", "Std dev", 156, 54, 46), capped(unit(dspin("NUMStatStdDev", 202, 52, 64, 24, 0, 65535, 0, 3, True, tip="Sample standard deviation"), "px"), 86)),
     (label("LBLStatCp", "Cp", 276, 54, 40), capped(dspin("NUMStatCp", 316, 52, 70, 24, -1e9, 1e9, 0, 3, True, tip="Capability against set point +/- tolerance (no unit)"), 70)),
     (label("LBLStatCpk", "Cpk", 396, 54, 60), capped(dspin("NUMStatCpk", 456, 52, 70, 24, -1e9, 1e9, 0, 3, True, tip="Capability of the mean against the nearer limit (no unit)"), 70))]])
stats = add_cell(stats, policy(minsize(button("BTNStatReset", "R&eset", 536, 20, 64, 56, tip="Start the statistics again"), 64, 0), "Fixed", "Expanding"), 0, 8, 2, 1)
stats = add_cell(stats, stretch("SPCStats"), 0, 9)
record = grid("LAYRecord", [
    (button("TOGGBTN_Record", "Recor&d", 10, 20, 110, 28, True, False, tip="Write every live reply of the run loop to a CSV file"), 0, 0),
    (button("BTNExportStrip", "E&xport chart CSV", 126, 20, 124, 28, tip="Save the strip chart history as CSV"), 0, 1),
    (button("BTNSaveGraph", "Save gr&aph", 256, 20, 118, 28, tip="Save the graph on show as PNG or PDF"), 0, 2),
    (button("BTNTraffic", "Traffic vie&w", 10, 54, 110, 28, tip="The last frames on the line, to pause and copy"), 1, 0),
    (button("BTNCompare", "Compare wit&h target", 126, 54, 124, 28, tip="Compare the pages shown with the target (RAM, EEPROM or a file), word by word"), 1, 1),
    (button("BTNMqtt", "M&QTT broker...", 10, 88, 110, 28, tip="Publish the live values to a plant's MQTT broker"), 2, 0)], margin=8)
tools = hbox("LAYTools", [lgroup("GRPStats", "Statistics of the measured value", stats),
                          lgroup("GRPRecord", "Recording and export", record)], stretch="1,0")
content = box("QWidget", "SCROLLMainContent", lay=grid("LAYMain", [
    (commands, 0, 0, 1, 2), (messages, 1, 0, 1, 2), (left, 2, 0), (right, 2, 1), (tools, 3, 0, 1, 2)],
    margin=8, columnstretch="0,1", rowstretch="0,0,1,0"))
scroll = box("QScrollArea", "SCROLLMain", prop("frameShape", "enum", "QFrame::NoFrame"),
             prop("widgetResizable", "bool", "true"), children=content)
MAIN_W, MAIN_H = 1010, 740
# The state at a glance, below everything else: one badge each for the line, the loop,
# recording, pausing, calibration and the broker. A text too long for its badge is shown cut
# with an ellipsis (the whole text in its tooltip), so a new text never wraps or moves anything.
# A badge's width never follows its text: it follows the badge's longest text alone (a narrow
# window, as at scale 2, shrinks them below it).
# The fifth field is the longest text a badge shows: its size hint is that text's width, so it
# is shown whole wherever the window is wide enough; the line's badge takes what is left.
BADGES = [("BADGELine", "Line: not connected", 420, "Serial line: port and sensor", ""),
          ("BADGELoop", "Idle", 0, "Live loop: idle, run or video", "Video loop"),
          ("BADGERecord", "Not recording", 0, "Recording of the live values: rows and time",
           "Recording: 99999 rows, 99:59"),
          ("BADGEPaused", "Chart live", 0, "Strip chart: scrolling or paused", "Chart paused"),
          ("BADGECalib", "Calibration off", 0, "Calibration mode of the sensor", "Calibration mode ON"),
          ("TXTMqttStatus", "MQTT off", 0, "Connection to the MQTT broker, messages waiting and lost",
           "MQTT not connected, 999 queued, 999 lost")]
def badge(name, text, ww, tip, longest):
    common = [prop("text","string",esc(text)), prop("frameShape","enum","QFrame::StyledPanel"),
              prop("frameShadow","enum","QFrame::Sunken"), prop("margin","number",3),
              prop("toolTip","string",esc(tip))]
    if not longest:
        return policy(with_props(w("ElidingLabel", name, 0, 0, ww, 24, *common),
                      size_prop("minimumSize", 40, 24), size_prop("maximumSize", ww, 24)), "Ignored", "Fixed")
    if name == "BADGERecord":  # a red dot ahead of a recording's text
        common.append('<property name="dotWhen" stdset="0"><string>Recording:</string></property>')
    return policy(with_props(w("ElidingLabel", name, 0, 0, 120, 24, *common,
                  f'<property name="longestText" stdset="0"><string>{esc(longest)}</string></property>'),
                  size_prop("minimumSize", 40, 24)), "Preferred", "Fixed")
badges = box("QWidget", "BOXBadges", lay=hbox("LAYBadges", [badge(*b) for b in BADGES],
             margin=4, spacing=4, stretch=",".join(["1"] + ["0"] * (len(BADGES) - 1))))
m = vbox("LAYPanel", [header, scroll, badges], spacing=0)
# The traffic view: a window of its own with the last frames on the line.
t = vbox("LAYTraffic", [
    grows(w("QPlainTextEdit", "TEXTTraffic", 6, 6, 1088, 372, prop("readOnly","bool","true"),
      prop("maximumBlockCount","number",400), prop("lineWrapMode","enum","QPlainTextEdit::NoWrap"),
      '<property name="font"><font><family>Monospace</family><pointsize>9</pointsize></font></property>'), 300, 120),
    hbox("LAYTrafficButtons", [
        button("TOGGBTN_TrafficPause", "&Pause", 6, 384, 110, 28, True, False, tip="Hold the view; frames are still kept"),
        button("BTNTrafficCopy", "&Copy", 122, 384, 110, 28, tip="Copy the frames shown to the clipboard"),
        stretch("SPCTraffic"),
        button("BTNTrafficClose", "Clo&se", 0, 384, 110, 28, tip="Close the traffic view; frames are still kept")])], margin=6)
traffic = panel("TRAFFIC", 5, 1100, 418, "Traffic", t)
main = panel("PANEL", 2, MAIN_W, MAIN_H, "ORVEX-Zevor", m)

# ---- Para1 ----
p1 = ""
g = label("LBLMode", "Measuring mode", 12, 28, 130) + combo("RINGMode", 150, 24, 200, 26,
        ["Left edge", "Right edge", "Distance of the edges", "Centre of the edges"], 1)
g += label("LBLTol", "Tolerance", 12, 62, 130) + unit(spin("NEDITTolerance", 150, 58, 100, 26, 0, 65535, 100, tip="Tolerance around the set point"), "px")
p1 += group("GRPMeasure", "Measurement", 6, 6, 366, 100, g)
g = label("LBLAnalog", "Analog output mode", 12, 28, 130) + combo("RINGAnalogMode", 150, 24, 200, 26,
        ["0: measured value", "1: measured value", "2: held maximum", "3: held minimum",
         "4: measured value", "5: held maximum", "6: held minimum", "7: measured value"], 0)
p1 += group("GRPAnalog", "Analog output", 6, 112, 366, 66, g)
g = label("LBLSet5", "Switch P5", 12, 28, 130) + check("BINSWSetting5", "On", 150, 28, 120, 20, True)
g += label("LBLSet14", "Switch P14", 12, 58, 130) + check("BINSWSetting14", "On", 150, 58, 120, 20, False)
g += label("LBLSet11", "Value P11", 12, 88, 130) + spin("NUMSetting11", 150, 84, 100, 26, 0, 1024, 0)
g += label("LBLSet12", "Selection P12", 12, 122, 130) + combo("RINGSetting12", 150, 118, 200, 26, ["0", "1", "2"], 0)
g += label("LBLSet16", "Selection P16", 12, 156, 130) + combo("RINGSetting16", 150, 152, 200, 26, ["0", "1", "2", "3"], 1)
p1 += group("GRPSensor", "Sensor settings", 6, 184, 366, 196, g)
para1 = panel("PARA1", 3, 380, 470, "Para1", p1, minimum=(PAGE_W, PAGE_H))

# ---- Para2 ----
p2 = ""
g = label("LBLLaser", "Laser power", 12, 28, 120) + spin("NUMLaserPower", 150, 24, 100, 26, 0, 1000, 500, tip="Laser power (0 to 1000)")
g += label("LBLThreshold", "Video threshold %", 12, 62, 130)
g += w("QSlider", "SLIDEVideoThreshold", 150, 60, 150, 26, prop("orientation","enum","Qt::Horizontal"),
       prop("minimum","number",10), prop("maximum","number",950), prop("value","number",50),
       prop("toolTip","string","Video threshold in percent of full scale"))
g += label("SLIDEVideoThreshold_value", "50", 306, 62, 50)
g += label("LBLGain", "CCD signal", 12, 96, 130) + check("BINSWGain", "HI-CCD-GAIN", 150, 96, 200, 20, True, on="HI-CCD-GAIN", off="LO-CCD-GAIN")
g += label("LBLSource", "Threshold source", 12, 126, 130) + check("BINSWThresholdSource", "Use the stored curve", 150, 126, 200, 20, False)
p2 += group("GRPVideo", "Laser and video", 6, 6, 366, 156, g)
g = button("CBTNAutoPower", "Auto &power", 12, 26, 165, 30, tip="Let the sensor adjust its laser power")
g += button("CBTNAutoTrackThreshold", "Auto-trac&k threshold", 188, 26, 165, 30, tip="Let the sensor track its threshold curve")
g += button("BTNExitAutoTrack", "Stop auto-track&ing", 12, 62, 341, 30)
p2 += group("GRPTrack", "Sensor procedures", 6, 168, 366, 102, g)
g = button("CBTNSaveThreshold", "Store thresho&ld curve", 12, 26, 165, 30, tip="Store the current threshold curve in the sensor")
g += button("CBTNGetThreshold", "Get stored c&urve", 188, 26, 165, 30, tip="Read the threshold curve stored in the sensor")
p2 += group("GRPStored", "Stored threshold", 6, 276, 366, 68, g)
para2 = panel("PARA2", 4, 380, 470, "Para2", p2, minimum=(PAGE_W, PAGE_H))

# ---- Calib ----
c = ""
g = check("CheckStep1", "Step 1: object 1", 12, 26, 160, 20) + label("LBLObj1", "Size", 180, 26, 70) + unit(spin("NUMObject1Micron", 250, 22, 100, 26, 0, 65535, 1000, tip="Size of reference object 1"), "µm")
g += label("LBLMv1", "Measured", 30, 58, 70) + unit(spin("NUMMvalueStep1", 100, 54, 74, 26, 0, 65535, 0, True), "px") + button("ButtonAcceptObject1", "Accept o&bject 1", 180, 54, 170, 28, enabled=False)
p = group("GRPStep1", "Reference object 1", 6, 6, 366, 92, g)
g = check("CheckStep2", "Step 2: object 2", 12, 26, 160, 20) + label("LBLObj2", "Size", 180, 26, 70) + unit(spin("NUMObject2Micron", 250, 22, 100, 26, 0, 65535, 5000, tip="Size of reference object 2"), "µm")
g += label("LBLMv2", "Measured", 30, 58, 70) + unit(spin("NUMMvalueStep2", 100, 54, 74, 26, 0, 65535, 0, True), "px") + button("ButtonAcceptObject2", "Acce&pt object 2", 180, 54, 170, 28, enabled=False)
p += group("GRPStep2", "Reference object 2", 6, 104, 366, 92, g)
g = label("LBLFitS", "Slope", 12, 28, 36) + dspin("NUMFitSlope", 50, 24, 120, 26, -1e9, 1e9, 0, 6, True, tip="Fitted slope, micrometres per pixel")
g += label("LBLFitO", "Offset", 178, 28, 42) + unit(dspin("NUMFitOffset", 222, 24, 134, 26, -1e9, 1e9, 0, 3, True, tip="Fitted offset, in micrometres"), "µm")
g += button("ButtonDoFit", "&Fit", 12, 58, 80, 28, enabled=False)
g += button("ButtonSaveCalValues", "Store &in sensor", 98, 58, 258, 28, enabled=False)
p += group("GRPFit", "Fit", 6, 202, 366, 94, g)
g = label("LBLSlope", "Slope", 12, 28, 50) + unit(dspin("NUMSlope", 60, 24, 116, 26, 0, 128, 1, 4, tip="Slope in use (µm per unit)"), "µm/px")
g += label("LBLOffset", "Offset", 186, 28, 50) + unit(dspin("NUMOffset", 236, 24, 120, 26, -40000, 40000, 0, 1, tip="Offset in use (µm)"), "µm")
p += group("GRPInUse", "Calibration in use", 6, 302, 366, 62, g)
p += button("ButtonReset", "Reset &max/min", 6, 372, 178, 30, tip="Reset the held extremes of the analog output")
p += button("ButtonDiscardCalibration", "Discard ca&libration", 194, 372, 178, 30, tip="Leave calibration mode without storing")
calib = panel("CALIB", 1, 380, 470, "Calib", p, minimum=(PAGE_W, PAGE_H))

doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<!-- Generated by scripts/gen_layout.py. The panels of ORVEX-Zevor. A Qt Designer form: one top widget holding the four panels,
     each told by its "resource" property (1 Calib, 2 main panel, 3 Para1, 4 Para2). Controls are
     found by object name; the main panel and the traffic view are laid out, the pages keep absolute geometry. -->
<ui version="4.0">
 <class>ORVEXPanels</class>
 <widget class="QWidget" name="ORVEXPanels">
  {geom(0,0,MAIN_W,MAIN_H)}
{main}{para1}{para2}{calib}{traffic} </widget>
 <customwidgets>
  <customwidget><class>QCustomPlot</class><extends>QWidget</extends><header>qcustomplot.h</header><container>0</container></customwidget>
  <customwidget><class>ElidingLabel</class><extends>QLabel</extends><header>platform/eliding_label.h</header><container>0</container></customwidget>
  <customwidget><class>NumericIndicator</class><extends>QWidget</extends><header>platform/numeric_indicator.h</header><container>0</container></customwidget>
 </customwidgets>
 <resources/>
 <connections/>
</ui>
'''
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'app', 'ORVEXDizuzO300.uir'), 'w').write(doc)
print(len(doc))
