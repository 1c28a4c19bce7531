// The live page of orvex-zevord. Read-only: it only asks (GET) and listens (/live). Everything
// it keeps has a fixed size (the chart's rings, the event list), so a page left open for weeks
// holds as much memory as after a minute.
'use strict';

const $ = (id) => document.getElementById(id);

// --- fixed-size ring of chart buckets: min and max per band of time, never one point per value
class BucketRing {
  constructor(count, widthS) {
    this.count = count; this.width = widthS;
    this.t = new Float64Array(count); this.min = new Float64Array(count);
    this.max = new Float64Array(count); this.sp = new Float64Array(count);
    this.tol = new Float64Array(count); this.n = new Uint32Array(count);
    this.head = -1;      // index of the newest bucket
    this.newestT = -Infinity;
  }
  add(tS, v, sp, tol) {
    const start = Math.floor(tS / this.width) * this.width;
    if (start < this.newestT) {  // a late value for an older bucket: find it, if still kept
      const back = Math.round((this.newestT - start) / this.width);
      if (back >= this.count) return;
      const k = (this.head - back + this.count) % this.count;
      if (this.t[k] !== start) return;
      this.put(k, v, sp, tol); return;
    }
    if (start > this.newestT) {
      this.head = (this.head + 1) % this.count;
      this.t[this.head] = start; this.n[this.head] = 0; this.newestT = start;
    }
    this.put(this.head, v, sp, tol);
  }
  put(k, v, sp, tol) {
    if (this.n[k] === 0) { this.min[k] = v; this.max[k] = v; }
    else { if (v < this.min[k]) this.min[k] = v; if (v > this.max[k]) this.max[k] = v; }
    this.sp[k] = sp; this.tol[k] = tol; this.n[k]++;
  }
  // Columns for the chart, oldest first, of the buckets at or after `fromS`; reuses `out`.
  columns(fromS, out) {
    let m = 0;
    for (let i = 0; i < this.count && this.head >= 0; i++) {
      const k = (this.head + 1 + i) % this.count;
      if (this.n[k] === 0 || this.t[k] < fromS) continue;
      out.t[m] = this.t[k]; out.min[m] = this.min[k]; out.max[m] = this.max[k];
      out.hi[m] = this.sp[k] + this.tol[k]; out.lo[m] = this.sp[k] - this.tol[k];
      out.sp[m] = this.sp[k]; m++;
    }
    return m;
  }
}

const fine = new BucketRing(1200, 0.5);    // ten minutes at half a second
const coarse = new BucketRing(1200, 24);   // eight hours at 24 seconds
const MAX_POINTS = 1200;
const cols = { t: new Float64Array(MAX_POINTS), min: new Float64Array(MAX_POINTS),
               max: new Float64Array(MAX_POINTS), hi: new Float64Array(MAX_POINTS),
               lo: new Float64Array(MAX_POINTS), sp: new Float64Array(MAX_POINTS) };

// --- the chart
const css = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();
let plot = null;
function makePlot() {
  const el = $('chart');
  const accent = css('--accent'), bad = css('--bad'), muted = css('--muted'), line = css('--line');
  const axis = { stroke: muted, grid: { stroke: line, width: 1 }, ticks: { stroke: line } };
  const opts = {
    width: el.clientWidth || 600, height: el.clientHeight || 300,
    legend: { show: false },
    cursor: { drag: { x: false, y: false } },
    scales: { x: { time: true } },
    axes: [axis, Object.assign({ label: 'px', size: 60 }, axis)],
    series: [
      {},
      { label: 'max', stroke: accent, width: 1 },
      { label: 'min', stroke: accent, width: 1 },
      { label: 'set point', stroke: muted, width: 1, dash: [6, 4] },
      { label: '+tol', stroke: bad, width: 1, dash: [2, 3] },
      { label: '−tol', stroke: bad, width: 1, dash: [2, 3] },
    ],
    bands: [{ series: [1, 2], fill: css('--band') }],
  };
  if (plot) plot.destroy();
  plot = new uPlot(opts, [[], [], [], [], [], []], el);
}

let rangeS = 600;          // the live window on show; 0: a chosen range
let shift = null;          // {name, from, to, utc_offset_s}: the service's current shift
let shiftMode = false;     // the live window runs from the shift's start to now
let chosen = null;         // {from, to} in seconds when a range was chosen
let historyKept = null;    // null: not known yet
let serverHistory = null;  // the newest /api/history answer for the live window
let historyAskedAt = 0;

// In shift mode the live window grows with the shift: from its start (at least a minute) to now.
function followShift() {
  if (shiftMode && shift) rangeS = Math.max(60, Date.now() / 1000 - shift.from);
}
// Where the live window starts at `now`: the shift's own start in shift mode.
function liveFrom(now) {
  return shiftMode && shift ? Math.min(shift.from, now - 60) : now - rangeS;
}

function drawLive() {
  followShift();
  if (!plot || rangeS === 0) return;
  const now = Date.now() / 1000;
  const ring = rangeS <= 600 ? fine : coarse;
  const m = ring.columns(liveFrom(now), cols);
  // The store's buckets before the page opened come first, when there is a store.
  let data;
  if (serverHistory && serverHistory.time.length) {
    const h = serverHistory, first = m ? cols.t[0] : Infinity;
    const t = [], mx = [], mn = [], sp = [], hi = [], lo = [];
    for (let i = 0; i < h.time.length && h.time[i] < first; i++) {
      t.push(h.time[i]); mx.push(h.max_px[i]); mn.push(h.min_px[i]); sp.push(h.set_point_px[i]);
      hi.push(h.set_point_px[i] === null ? null : h.set_point_px[i] + h.tolerance_px[i]);
      lo.push(h.set_point_px[i] === null ? null : h.set_point_px[i] - h.tolerance_px[i]);
    }
    for (let i = 0; i < m; i++) {
      t.push(cols.t[i]); mx.push(cols.max[i]); mn.push(cols.min[i]); sp.push(cols.sp[i]);
      hi.push(cols.hi[i]); lo.push(cols.lo[i]);
    }
    data = [t, mx, mn, sp, hi, lo];
  } else {
    data = [cols.t.subarray(0, m), cols.max.subarray(0, m), cols.min.subarray(0, m),
            cols.sp.subarray(0, m), cols.hi.subarray(0, m), cols.lo.subarray(0, m)];
  }
  plot.setData(data, false);
  plot.setScale('x', { min: liveFrom(now), max: now });
  $('chart').dataset.points = String(data[0].length);
}

function drawHistory(h) {
  const hi = h.set_point_px.map((s, i) => s === null ? null : s + h.tolerance_px[i]);
  const lo = h.set_point_px.map((s, i) => s === null ? null : s - h.tolerance_px[i]);
  plot.setData([h.time, h.max_px, h.min_px, h.set_point_px, hi, lo]);
  $('chart').dataset.points = String(h.time.length);
}

function pixels() { return Math.max(100, Math.min(4000, Math.round($('chart').clientWidth))); }

async function getJson(url) {
  const r = await fetch(url, { cache: 'no-store' });
  const body = await r.json().catch(() => ({}));
  return { status: r.status, body };
}

function setCsv(from, to) {
  const a = $('csv');
  a.href = `api/csv?from=${Math.floor(from)}&to=${Math.ceil(to)}`;
  a.classList.toggle('off', historyKept === false);
  a.title = historyKept === false ? 'no history kept by this service' : 'the seconds on show as CSV';
}

async function askHistory(from, to) {
  const { status, body } = await getJson(
      `api/history?from=${Math.floor(from)}&to=${Math.ceil(to)}&points=${pixels()}`);
  historyKept = status !== 503;
  if (status !== 200) {
    $('chart-note').textContent = status === 503 ? '· no history kept: the chart shows what came since the page opened'
                                                 : (body.error || `history: ${status}`);
    return null;
  }
  $('chart-note').textContent = '';
  return body;
}

function chooseRange(seconds) {
  rangeS = seconds; chosen = null; serverHistory = null; shiftMode = false;
  for (const b of document.querySelectorAll('button[data-range]'))
    b.classList.toggle('on', Number(b.dataset.range) === seconds);
  $('shift').classList.remove('on');
  const now = Date.now() / 1000;
  setCsv(now - seconds, now);
  refreshHistory();
  drawLive();
  if (spcPlot) refreshSpc();
}

// The shift's local start and end as the service's clock shows them ("Shift 2: 14:00–22:00").
function shiftText(s) {
  const clock = (t) => {
    const m = Math.floor((((t + s.utc_offset_s) % 86400) + 86400) % 86400 / 60);
    return `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
  };
  return `${s.name}: ${clock(s.from)}–${clock(s.to)}`;
}

// Takes the service's shift (null: none told); a new shift in shift mode moves the range.
function takeShift(s) {
  const moved = shiftMode && s && (!shift || s.from !== shift.from);
  shift = s || null;
  const b = $('shift');
  // The name on the button, its times beside it on hover: the toolbar keeps to one line on a
  // tablet.
  b.textContent = shift ? shift.name : 'Shift';
  b.title = shift ? `${shiftText(shift)} (the service's local time)` : 'the shift the service is in';
  b.dataset.from = shift ? String(shift.from) : '';
  b.dataset.to = shift ? String(shift.to) : '';
  if (moved) { serverHistory = null; refreshHistory(); if (spcPlot) refreshSpc(); }
}

async function chooseShift() {
  if (!shift) {
    const { status, body } = await getJson('api/state');
    if (status === 200) takeShift(body.shift);
  }
  if (!shift) { $('chart-note').textContent = '· the service tells no shift'; return; }
  shiftMode = true; chosen = null; serverHistory = null;
  for (const b of document.querySelectorAll('button[data-range]')) b.classList.remove('on');
  $('shift').classList.add('on');
  followShift();
  setCsv(shift.from, Date.now() / 1000);
  refreshHistory();
  drawLive();
  if (spcPlot) refreshSpc();
}

async function refreshHistory() {
  followShift();
  if (rangeS === 0) return;
  historyAskedAt = Date.now();
  const now = Date.now() / 1000;
  serverHistory = await askHistory(liveFrom(now), now);
  setCsv(liveFrom(now), now);
}

async function showChosen() {
  const from = Date.parse($('from').value) / 1000, to = Date.parse($('to').value) / 1000;
  if (!(to > from)) { $('chart-note').textContent = 'choose a "from" before the "to"'; return; }
  rangeS = 0; chosen = { from, to }; shiftMode = false;
  for (const b of document.querySelectorAll('button[data-range]')) b.classList.remove('on');
  $('shift').classList.remove('on');
  setCsv(from, to);
  plot.setScale('x', { min: from, max: to });
  const h = await askHistory(from, to);
  if (h) drawHistory(h); else plot.setData([[], [], [], [], [], []]);
  setCsv(from, to);
  refreshSpc();
}

// --- the reading and the state line
let newest = null;         // the newest value message, with the page's clock when it came
let receivedAt = 0;
let live = null;           // the newest whole message
let socketUp = false;
const fmt = (n) => (n === null || n === undefined ? '—' : String(n));

function showReading() {
  const el = $('reading');
  if (!newest) {
    el.className = 'reading none';
    $('measured').textContent = '—'; $('micrometres').textContent = '—';
    $('setpoint').textContent = '—'; $('tolerance').textContent = '—';
    $('freshness').textContent = live && !live.connected ? 'no sensor connected' : 'no value yet';
    return;
  }
  const age = newest.age_s + (Date.now() - receivedAt) / 1000;
  const stale = newest.stale || !socketUp || age > live.stale_after_s;
  $('measured').textContent = fmt(newest.measured_px);
  $('micrometres').textContent = fmt(newest.micrometres);
  $('setpoint').textContent = fmt(newest.set_point_px);
  $('tolerance').textContent = fmt(newest.tolerance_px);
  el.className = 'reading ' + (stale ? 'stale' : newest.in_tolerance ? 'in' : 'out');
  $('freshness').textContent = stale
      ? `stale, last reply ${age < 10 ? age.toFixed(1) : Math.round(age)} s ago`
      : (newest.in_tolerance ? 'in tolerance' : 'out of tolerance');
}

function showState() {
  if (!live) return;
  const parts = [];
  parts.push(live.connected ? `sensor on ${live.device}` : `waiting for the sensor on ${live.device}`);
  parts.push(live.polling ? 'polling' : 'not polling');
  if (live.broker !== null) parts.push(`MQTT ${live.broker}`);
  if (live.modbus_clients !== null) parts.push(`Modbus clients ${live.modbus_clients}`);
  parts.push(socketUp ? `live pages ${live.live_clients}` : 'live link lost, reconnecting');
  $('state').textContent = parts.join(' · ');
}

// --- events: the newest first, at most MAX_EVENTS rows
const MAX_EVENTS = 100;
const seenEvents = new Set();
function addEvent(e) {
  const key = `${e.wall_ms}|${e.kind}|${e.text}`;
  if (seenEvents.has(key)) return;
  seenEvents.add(key);
  const list = $('events');
  const li = document.createElement('li');
  li.className = e.kind;
  const time = document.createElement('time');
  time.textContent = new Date(e.wall_ms).toLocaleString();
  li.append(time, document.createTextNode(e.text));
  // Kept in time order, newest first.
  let before = null;
  for (const other of list.children) if (Number(other.dataset.ms) < e.wall_ms) { before = other; break; }
  li.dataset.ms = String(e.wall_ms); li.dataset.key = key;
  list.insertBefore(li, before);
  while (list.children.length > MAX_EVENTS) {
    seenEvents.delete(list.lastElementChild.dataset.key);
    list.lastElementChild.remove();
  }
}

async function refreshEvents() {
  const now = Date.now() / 1000;
  const { status, body } = await getJson(`api/events?from=${Math.floor(now - 86400)}&to=${Math.ceil(now) + 1}`);
  if (status === 200) for (const e of body.events.slice(-MAX_EVENTS)) addEvent(e);
}

// --- pages and the control chart
async function refreshPages() {
  const { status, body } = await getJson('api/pages');
  if (status !== 200) return;
  for (const page of body.pages) {
    const table = $('page' + page.page);
    const rows = [`<tr><th colspan="3">page ${page.page + 1}</th></tr>`];
    for (const w of page.words)
      rows.push(`<tr><td>${w.word}</td><td>${escapeHtml(w.name)}</td><td class="v">${fmt(w.value)} ${escapeHtml(w.unit)}</td></tr>`);
    table.innerHTML = rows.join('');
  }
}
function escapeHtml(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

// --- the control chart: the X-bar of each minute against its limits, from /api/spc. Fixed
// buffers of at most MAX_MINUTES minutes (the server sends no more than a day of them).
const MAX_MINUTES = 1440;
const spcCols = { t: new Float64Array(MAX_MINUTES), mean: new Float64Array(MAX_MINUTES),
                  centre: new Float64Array(MAX_MINUTES), ucl: new Float64Array(MAX_MINUTES),
                  lcl: new Float64Array(MAX_MINUTES) };
const spcMarks = new Int32Array(MAX_MINUTES);  // indices of minutes that complete a rule
let spcMarkCount = 0, spcMinutes = 0, spcPlot = null, spcAskedAt = 0;

// The rings on violating minutes, drawn over the series.
function drawMarks(u) {
  const ctx = u.ctx, r = 5 * devicePixelRatio;
  ctx.save();
  ctx.strokeStyle = css('--bad'); ctx.lineWidth = 2 * devicePixelRatio;
  for (let i = 0; i < spcMarkCount; i++) {
    const k = spcMarks[i];
    const x = u.valToPos(spcCols.t[k], 'x', true), y = u.valToPos(spcCols.mean[k], 'y', true);
    ctx.beginPath(); ctx.arc(x, y, r, 0, 2 * Math.PI); ctx.stroke();
  }
  ctx.restore();
}

function makeSpcPlot() {
  const el = $('spc-chart');
  const accent = css('--accent'), bad = css('--bad'), muted = css('--muted'), line = css('--line');
  const axis = { stroke: muted, grid: { stroke: line, width: 1 }, ticks: { stroke: line },
                 font: '11px system-ui, sans-serif' };
  const opts = {
    width: el.clientWidth || 300, height: el.clientHeight || 160,
    legend: { show: false },
    cursor: { drag: { x: false, y: false } },
    // A few px around one lone minute rather than uPlot's 0 to 1000 for a flat series.
    scales: { x: { time: true },
              y: { range: (u, min, max) => (max - min < 1 ? [min - 2, max + 2]
                                                           : uPlot.rangeNum(min, max, 0.1, true)) } },
    axes: [axis, Object.assign({ size: 48 }, axis)],
    series: [
      {},
      { label: 'X̄', stroke: accent, width: 1, points: { show: true, size: 3 } },
      { label: 'centre', stroke: muted, width: 1, dash: [6, 4] },
      { label: 'UCL', stroke: bad, width: 1, dash: [2, 3] },
      { label: 'LCL', stroke: bad, width: 1, dash: [2, 3] },
    ],
    hooks: { draw: [drawMarks] },
  };
  if (spcPlot) spcPlot.destroy();
  spcPlot = new uPlot(opts, [[], [], [], [], []], el);
}

// The range the control chart shows: the strip chart's, but at least the last hour (a few
// minutes give no limits); the shift's own span so far in shift mode, for the shift's Cp/Cpk.
function spcRange() {
  if (rangeS === 0 && chosen) return chosen;
  const now = Date.now() / 1000;
  if (shiftMode && shift) return { from: shift.from, to: now };
  return { from: now - Math.max(rangeS, 3600), to: now };
}

function showSpcText(text, state) {
  $('spc').textContent = text;
  $('spc').dataset.state = state;
}

async function refreshSpc() {
  spcAskedAt = Date.now();
  const { from, to } = spcRange();
  const { status, body } = await getJson(`api/spc?from=${Math.floor(from)}&to=${Math.ceil(to)}`);
  if (status !== 200) {
    spcMinutes = 0; spcMarkCount = 0;
    spcPlot.setData([[], [], [], [], []]);
    $('spc-chart').dataset.minutes = '0';
    showSpcText(status === 503 ? 'X̄ chart, Cp, Cpk: — (no history kept by this service)'
                               : `X̄ chart, Cp, Cpk: — (${body.error || 'statistics: ' + status})`,
                'error');
    return;
  }
  const m = Math.min(body.minute_start.length, MAX_MINUTES);
  const limits = body.available;
  for (let i = 0; i < m; i++) {
    spcCols.t[i] = body.minute_start[i]; spcCols.mean[i] = body.mean_px[i];
    spcCols.centre[i] = limits ? body.centre_px[i] : NaN;
    spcCols.ucl[i] = limits ? body.ucl_px[i] : NaN;
    spcCols.lcl[i] = limits ? body.lcl_px[i] : NaN;
  }
  spcMinutes = m; spcMarkCount = 0;
  // Violations name their minute; several rules on one minute give one ring.
  let k = 0;
  for (const v of body.violations) {
    while (k < m && spcCols.t[k] < v.minute_start) k++;
    if (k < m && spcCols.t[k] === v.minute_start &&
        (spcMarkCount === 0 || spcMarks[spcMarkCount - 1] !== k)) spcMarks[spcMarkCount++] = k;
  }
  const sub = (a) => a.subarray(0, m);
  spcPlot.setData(limits ? [sub(spcCols.t), sub(spcCols.mean), sub(spcCols.centre), sub(spcCols.ucl), sub(spcCols.lcl)]
                         : [sub(spcCols.t), sub(spcCols.mean), [], [], []]);
  spcPlot.setScale('x', { min: from, max: to });
  $('spc-chart').dataset.minutes = String(m);
  $('spc-chart').dataset.violations = String(spcMarkCount);

  if (!limits) {
    $('spc-kind').textContent = 'X̄ of each minute';
    showSpcText(`X̄ chart, Cp, Cpk: — (${body.reason})`, 'reason');
    return;
  }
  $('spc-kind').textContent = `${body.chart === 'X-bar/R' ? 'X̄/R' : 'X̄/s'} of each minute`;
  const w = body.whole, f = (x) => (x === null ? '—' : x.toFixed(2));
  const sigmaName = w.sigma_within_name.replace('R-bar', 'R̄').replace('s-bar', 's̄');
  const parts = [];
  if (shiftMode && shift) parts.push(shift.name);
  if (w.cp === null) parts.push(`Cp, Cpk: — (${w.reason})`);
  else parts.push(`Cp ${f(w.cp)} · Cpk ${f(w.cpk)} (σ within = ${sigmaName} = ${w.sigma_within_px.toFixed(3)} px)`);
  if (w.pp !== null) parts.push(`Pp ${f(w.pp)} · Ppk ${f(w.ppk)} (σ overall = ${w.sigma_overall_px.toFixed(3)} px)`);
  parts.push(`${body.minutes_total} minutes`);
  const n = body.violations.length;
  parts.push(n === 0 ? 'no rule violations' : `${n}${body.violations_truncated ? '+' : ''} rule violations`);
  showSpcText(parts.join(' · '), 'limits');
}

// --- the live link
let socket = null, retryMs = 500;
function connect() {
  const url = new URL('live', location.href);
  url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
  socket = new WebSocket(url);
  socket.onopen = () => { socketUp = true; retryMs = 500; showState(); };
  socket.onmessage = (m) => {
    let msg;
    try { msg = JSON.parse(m.data); } catch (err) { return; }
    if (msg.type === 'event') { addEvent(msg); return; }
    if (msg.type !== 'live') return;
    live = msg;
    receivedAt = Date.now();
    if (!shift || !msg.shift || msg.shift.from !== shift.from) takeShift(msg.shift);
    if (msg.value && (!newest || msg.value.sequence !== newest.sequence)) {
      // A push stands for every reply since the one before: its extremes go into the chart.
      const v = msg.value, t = v.wall_ms / 1000;
      for (const ring of [fine, coarse]) {
        ring.add(t, v.min_px, v.set_point_px, v.tolerance_px);
        ring.add(t, v.max_px, v.set_point_px, v.tolerance_px);
      }
    }
    newest = msg.value;
    showReading(); showState();
  };
  socket.onclose = () => {
    socketUp = false; showReading(); showState();
    setTimeout(connect, retryMs);
    retryMs = Math.min(retryMs * 2, 10000);
  };
}

// --- start
for (const b of document.querySelectorAll('button[data-range]'))
  b.addEventListener('click', () => chooseRange(Number(b.dataset.range)));
$('shift').addEventListener('click', chooseShift);
$('show-range').addEventListener('click', showChosen);
$('csv').addEventListener('click', (e) => { if (historyKept === false) e.preventDefault(); });
window.addEventListener('resize', () => {
  if (plot) plot.setSize({ width: $('chart').clientWidth, height: $('chart').clientHeight });
  if (spcPlot) spcPlot.setSize({ width: $('spc-chart').clientWidth, height: $('spc-chart').clientHeight });
});
window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
  makePlot(); drawLive(); makeSpcPlot(); refreshSpc();
});

makePlot();
makeSpcPlot();
chooseRange(600);
connect();
refreshPages(); refreshEvents();
setInterval(() => { showReading(); drawLive(); }, 500);
setInterval(refreshPages, 10000);
// A minute closes once a minute: ask again after 15 s, or at once when the range changed.
setInterval(() => { if (Date.now() - spcAskedAt > 15000) refreshSpc(); }, 5000);
setInterval(() => { if (rangeS && historyKept && Date.now() - historyAskedAt > 30000) refreshHistory(); }, 5000);
