# Generates app/ORVEXDizuzO300.uir, the layout file (a Qt Designer form, absolute geometry):
#   python3 scripts/gen_layout.py
# Edit the panels here, not in the generated file.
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
def panel(name, resource, ww, hh, title, children):
    return (f'<widget class="QWidget" name="{name}">{geom(0,0,ww,hh)}'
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

# ---- main panel ----
m = ""
m += w("QFrame", "DECOHeader", 0, 0, 1010, 62, prop("styleSheet","string","background-color:#0080ff;border:none;"))
m += w("QLabel", "PICTLogo", 300, 10, 140, 22, prop("text","string",""))
m += w("QLabel", "TXTStatus", 8, 68, 392, 30, prop("text","string","InitVars"),
       prop("frameShape","enum","QFrame::StyledPanel"), prop("frameShadow","enum","QFrame::Sunken"),
       prop("styleSheet","string","background:#fffff0;padding-left:4px;font-weight:bold;"),
       prop("toolTip","string","Status of the last operation"))
m += label("LBLPort", "Port", 408, 73, 30, 20)
m += combo("DropDCom", 440, 69, 160, 28, [], tip="Serial port of the sensor; choosing one sets the line up again")
m += group("GRPTarget", "Target", 608, 62, 206, 38,
           radio("RBTRam", "RAM", 8, 16, 56, 18, True) + radio("RBTEeprom", "EEPROM", 64, 16, 74, 18) +
           radio("RBTFile", "File", 142, 16, 56, 18))
m += button("BTNGet", "Get", 820, 68, 88, 30, tip="Read both parameter pages from the target")
m += button("BTNSend", "Send", 914, 68, 88, 30, tip="Write both parameter pages to the target")
m += button("TOGGBTN_Para1", "Para 1", 8, 578, 122, 30, True, True)
m += button("TOGGBTN_Para2", "Para 2", 133, 578, 122, 30, True, False)
m += button("TOGGBTN_Calib", "Calibration", 258, 578, 122, 30, True, False)
big = "font-weight:bold;font-size:11pt;"
m += button("BTNRun", "Run", 8, 620, 90, 44, tip="Live measured values, bar graph and strip chart", style=big)
m += button("BTNVideo", "Video", 102, 620, 90, 44, tip="Live CCD video signal with its threshold", style=big)
m += button("BTNStop", "Stop", 196, 620, 90, 44, tip="Stop the running loop", style=big + "color:#b00000;")
m += button("ButtonTeach", "Teach", 290, 620, 90, 44, tip="Teach the current value as the new set point")
m += plot("GRAPHVideo", 396, 105, 608, 300, xl="Position on the CCD line", yl="Video signal", extra={"yMin": 0, "yMax": 1024, "xMin": 1, "xMax": 1024})
m += plot("STRIPRaw", 396, 105, 608, 300, visible=False, xl="Samples (newest at the right)", yl="Measured value")
m += check("BINSWStripZoom", "Whole range", 844, 407, 160, 20, False, on="Zoom to set point", off="Whole range",
           tip="Strip chart range: whole measuring range or around the set point")
m += plot("GRAPHBar", 396, 428, 608, 92, extra={"yMin": 0, "yMax": 1.05, "xMin": 1, "xMax": 1024, "yTicks": False})
vals = ""
vals += label("LBLMvalue", "Measured value", 10, 22, 110) + spin("NUMMvalue", 120, 20, 80, 24, 0, 65535, 0, True)
vals += label("LBLMvalue2", "Value (mirror)", 10, 50, 110) + spin("NUMMvalue2", 120, 48, 80, 24, 0, 65535, 0, True)
vals += label("LBLMicron", "Micrometres", 10, 78, 110) + spin("NUMMicron", 120, 76, 80, 24, -2147483647, 2147483647, 0, True)
vals += label("LBLLedge", "Left edge", 210, 22, 80) + spin("NUMLedge", 290, 20, 70, 24, 0, 65535, 0, True)
vals += label("LBLRedge", "Right edge", 210, 50, 80) + spin("NUMRedge", 290, 48, 70, 24, 0, 65535, 0, True)
vals += label("LBLTolMirror", "Tolerance", 210, 78, 80) + spin("NUMTolerance", 290, 76, 70, 24, 0, 65535, 100, True)
vals += label("LBLSetpoint", "Set point", 10, 110, 70) + spin("NUMSetpoint", 80, 108, 80, 24, 0, 65535, 512, tip="Set point, sent with the first parameter page")
vals += label("LBLEdgeL", "Window", 170, 110, 50) + spin("NEDITEdgeLeft", 220, 108, 68, 24, 0, 65535, 1, tip="Left limit of the edge window")
vals += label("LBLEdgeDash", "to", 292, 110, 16) + spin("NEDITEdgeRight", 308, 108, 68, 24, 0, 65535, 1024, tip="Right limit of the edge window")
ana = label("LBLAnaMax", "Max", 8, 22, 30) + spin("NUMAnaMax", 40, 20, 70, 24, 0, 65535, 0, True)
ana += label("LBLAnaMin", "Min", 8, 50, 30) + spin("NUMAnaMin", 40, 48, 70, 24, 0, 65535, 0, True)
vals += w("QGroupBox", "CTRLAnaOutput", 384, 14, 120, 82, prop("title","string","Analog output"),
          prop("enabled","bool","false"), prop("toolTip","string","Held extremes of the analog output"), children=ana)
m += group("GRPValues", "Measured values", 396, 526, 608, 144, vals)
# ---- statistics of the measured value, recording and export (a strip below the rest) ----
TOOLS_H = 96
t = ""
t += label("LBLStatCount", "Count", 10, 22, 50) + spin("NUMStatCount", 62, 20, 84, 24, 0, 1e12, 0, True, tip="Measured values since the last reset")
t += label("LBLStatMin", "Min", 156, 22, 40) + spin("NUMStatMin", 196, 20, 70, 24, 0, 65535, 0, True)
t += label("LBLStatMax", "Max", 276, 22, 40) + spin("NUMStatMax", 316, 20, 70, 24, 0, 65535, 0, True)
t += label("LBLStatInTol", "In tol. %", 396, 22, 60) + dspin("NUMStatInTol", 456, 20, 70, 24, 0, 100, 0, 1, True, tip="Share of the values inside set point +/- tolerance")
t += label("LBLStatMean", "Mean", 10, 54, 50) + dspin("NUMStatMean", 62, 52, 84, 24, 0, 65535, 0, 2, True)
t += label("LBLStatStdDev", "Std dev", 156, 54, 46) + dspin("NUMStatStdDev", 202, 52, 64, 24, 0, 65535, 0, 3, True, tip="Sample standard deviation")
t += label("LBLStatCp", "Cp", 276, 54, 40) + dspin("NUMStatCp", 316, 52, 70, 24, -1e9, 1e9, 0, 3, True, tip="Capability against set point +/- tolerance")
t += label("LBLStatCpk", "Cpk", 396, 54, 60) + dspin("NUMStatCpk", 456, 52, 70, 24, -1e9, 1e9, 0, 3, True, tip="Capability of the mean against the nearer limit")
t += button("BTNStatReset", "Reset", 536, 20, 64, 56, tip="Start the statistics again")
m += group("GRPStats", "Statistics of the measured value", 8, 676, 610, 90, t)
t = button("TOGGBTN_Record", "Record", 10, 20, 110, 28, True, False, tip="Write every live reply of the run loop to a CSV file")
t += button("BTNExportStrip", "Export chart CSV", 126, 20, 124, 28, tip="Save the strip chart history as CSV")
t += button("BTNSaveGraph", "Save graph", 256, 20, 118, 28, tip="Save the graph on show as PNG or PDF")
t += button("BTNTraffic", "Traffic view", 10, 54, 110, 28, tip="The last frames on the line, to pause and copy")
t += button("BTNMqtt", "MQTT broker...", 126, 54, 124, 28, tip="Publish the live values to a plant's MQTT broker")
t += w("QLabel", "TXTMqttStatus", 256, 52, 120, 34, prop("text", "string", "MQTT off"), prop("wordWrap", "bool", "true"),
       prop("toolTip", "string", "Connection to the MQTT broker, messages waiting and lost"))
m += group("GRPRecord", "Recording and export", 624, 676, 380, 90, t)
# The traffic view: a window of its own with the last frames on the line.
t = w("QPlainTextEdit", "TEXTTraffic", 6, 6, 748, 372, prop("readOnly","bool","true"),
      prop("maximumBlockCount","number",400), prop("lineWrapMode","enum","QPlainTextEdit::NoWrap"),
      '<property name="font"><font><family>Monospace</family><pointsize>9</pointsize></font></property>')
t += button("TOGGBTN_TrafficPause", "Pause", 6, 384, 110, 28, True, False, tip="Hold the view; frames are still kept")
t += button("BTNTrafficCopy", "Copy", 122, 384, 110, 28, tip="Copy the frames shown to the clipboard")
traffic = panel("TRAFFIC", 5, 760, 418, "Traffic", t)
main = panel("PANEL", 2, 1010, 680 + TOOLS_H, "ORVEX-Zevor", m)

# ---- Para1 ----
p1 = ""
g = label("LBLMode", "Measuring mode", 12, 28, 130) + combo("RINGMode", 150, 24, 200, 26,
        ["Left edge", "Right edge", "Distance of the edges", "Centre of the edges"], 1)
g += label("LBLTol", "Tolerance", 12, 62, 130) + spin("NEDITTolerance", 150, 58, 100, 26, 0, 65535, 100, tip="Tolerance around the set point")
p1 += group("GRPMeasure", "Measurement", 6, 6, 366, 100, g)
g = label("LBLAnalog", "Analog output mode", 12, 28, 130) + combo("RINGAnalogMode", 150, 24, 200, 26,
        ["0: measured value", "1: measured value", "2: held maximum", "3: held minimum",
         "4: measured value", "5: held maximum", "6: held minimum", "7: measured value"], 0)
p1 += group("GRPAnalog", "Analog output", 6, 112, 366, 66, g)
g = label("LBLSet5", "Switch P5", 12, 28, 130) + check("BINSWSetting5", "On", 150, 28, 120, 20, True, on="On", off="Off", tip="Sensor setting, parameter word 5")
g += label("LBLSet14", "Switch P14", 12, 58, 130) + check("BINSWSetting14", "Off", 150, 58, 120, 20, False, on="On", off="Off", tip="Sensor setting, parameter word 14")
g += label("LBLSet11", "Value P11", 12, 88, 130) + spin("NUMSetting11", 150, 84, 100, 26, 0, 1024, 0, tip="Sensor setting, parameter word 11 (0 to 1024)")
g += label("LBLSet12", "Selection P12", 12, 122, 130) + combo("RINGSetting12", 150, 118, 200, 26, ["0", "1", "2"], 0, tip="Sensor setting, parameter word 12")
g += label("LBLSet16", "Selection P16", 12, 156, 130) + combo("RINGSetting16", 150, 152, 200, 26, ["0", "1", "2", "3"], 1, tip="Sensor setting, parameter word 16")
p1 += group("GRPSensor", "Sensor settings", 6, 184, 366, 196, g)
para1 = panel("PARA1", 3, 380, 470, "Para1", p1)

# ---- Para2 ----
p2 = ""
g = label("LBLLaser", "Laser power", 12, 28, 120) + spin("NUMLaserPower", 150, 24, 100, 26, 0, 1000, 500, tip="Laser power (0 to 1000)")
g += label("LBLThreshold", "Video threshold %", 12, 62, 130)
g += w("QSlider", "SLIDEVideoThreshold", 150, 60, 150, 26, prop("orientation","enum","Qt::Horizontal"),
       prop("minimum","number",10), prop("maximum","number",950), prop("value","number",50),
       prop("toolTip","string","Video threshold in percent of full scale"))
g += label("SLIDEVideoThreshold_value", "50", 306, 62, 50)
g += label("LBLGain", "CCD signal", 12, 96, 130) + check("BINSWGain", "HI-CCD-GAIN", 150, 96, 200, 20, True, on="HI-CCD-GAIN", off="LO-CCD-GAIN")
g += label("LBLSource", "Threshold source", 12, 126, 130) + check("BINSWThresholdSource", "Threshold line", 150, 126, 200, 20, False, on="Stored curve", off="Threshold line")
p2 += group("GRPVideo", "Laser and video", 6, 6, 366, 156, g)
g = button("CBTNAutoPower", "Auto power", 12, 26, 165, 30, tip="Let the sensor adjust its laser power")
g += button("CBTNAutoTrackThreshold", "Auto-track threshold", 188, 26, 165, 30, tip="Let the sensor track its threshold curve")
g += button("BTNExitAutoTrack", "Stop auto-tracking", 12, 62, 341, 30)
p2 += group("GRPTrack", "Sensor procedures", 6, 168, 366, 102, g)
g = button("CBTNSaveThreshold", "Store threshold curve", 12, 26, 165, 30, tip="Store the current threshold curve in the sensor")
g += button("CBTNGetThreshold", "Get stored curve", 188, 26, 165, 30, tip="Read the threshold curve stored in the sensor")
p2 += group("GRPStored", "Stored threshold", 6, 276, 366, 68, g)
para2 = panel("PARA2", 4, 380, 470, "Para2", p2)

# ---- Calib ----
c = ""
g = check("CheckStep1", "Step 1: object 1", 12, 26, 160, 20) + label("LBLObj1", "Size / µm", 180, 26, 70) + spin("NUMObject1Micron", 250, 22, 100, 26, 0, 65535, 1000)
g += label("LBLMv1", "Measured", 30, 58, 70) + spin("NUMMvalueStep1", 100, 54, 70, 26, 0, 65535, 0, True) + button("ButtonAcceptObject1", "Accept object 1", 180, 54, 170, 28, enabled=False)
p = group("GRPStep1", "Reference object 1", 6, 6, 366, 92, g)
g = check("CheckStep2", "Step 2: object 2", 12, 26, 160, 20) + label("LBLObj2", "Size / µm", 180, 26, 70) + spin("NUMObject2Micron", 250, 22, 100, 26, 0, 65535, 5000)
g += label("LBLMv2", "Measured", 30, 58, 70) + spin("NUMMvalueStep2", 100, 54, 70, 26, 0, 65535, 0, True) + button("ButtonAcceptObject2", "Accept object 2", 180, 54, 170, 28, enabled=False)
p += group("GRPStep2", "Reference object 2", 6, 104, 366, 92, g)
g = button("ButtonDoFit", "Fit", 12, 24, 80, 28, enabled=False)
g += label("LBLFitS", "Slope", 100, 28, 40) + dspin("NUMFitSlope", 140, 24, 90, 26, -1e9, 1e9, 0, 6, True)
g += label("LBLFitO", "Offset", 236, 28, 40) + dspin("NUMFitOffset", 276, 24, 80, 26, -1e9, 1e9, 0, 3, True)
g += button("ButtonSaveCalValues", "Store in sensor", 12, 58, 344, 28, enabled=False)
p += group("GRPFit", "Fit", 6, 202, 366, 94, g)
g = label("LBLSlope", "Slope", 12, 28, 50) + dspin("NUMSlope", 60, 24, 110, 26, 0, 128, 1, 4, tip="Slope in use (µm per unit)")
g += label("LBLOffset", "Offset", 186, 28, 50) + dspin("NUMOffset", 236, 24, 120, 26, -40000, 40000, 0, 1, tip="Offset in use (µm)")
p += group("GRPInUse", "Calibration in use", 6, 302, 366, 62, g)
p += button("ButtonReset", "Reset max/min", 6, 372, 178, 30, tip="Reset the held extremes of the analog output")
p += button("ButtonDiscardCalibration", "Discard calibration", 194, 372, 178, 30, tip="Leave calibration mode without storing")
calib = panel("CALIB", 1, 380, 470, "Calib", p)

doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<!-- Generated by scripts/gen_layout.py. The panels of ORVEX-Zevor. A Qt Designer form: one top widget holding the four panels,
     each told by its "resource" property (1 Calib, 2 main panel, 3 Para1, 4 Para2). Controls are
     found by object name; geometry is absolute. -->
<ui version="4.0">
 <class>ORVEXPanels</class>
 <widget class="QWidget" name="ORVEXPanels">
  {geom(0,0,1010,680 + TOOLS_H)}
{main}{para1}{para2}{calib}{traffic} </widget>
 <customwidgets>
  <customwidget><class>QCustomPlot</class><extends>QWidget</extends><header>qcustomplot.h</header><container>0</container></customwidget>
  <customwidget><class>NumericIndicator</class><extends>QWidget</extends><header>platform/numeric_indicator.h</header><container>0</container></customwidget>
 </customwidgets>
 <resources/>
 <connections/>
</ui>
'''
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'app', 'ORVEXDizuzO300.uir'), 'w').write(doc)
print(len(doc))
