// The page: a form for the barrel (its JSON form, the tables of a barrel
// file), recomputed by the library at every input.
'use strict';

const $ = (selector, root = document) => root.querySelector(selector);
const $$ = (selector, root = document) => [...root.querySelectorAll(selector)];
const SVG = 'http://www.w3.org/2000/svg';

// The library, once loaded. The hook tests and scripts use: the barrel in
// its JSON form in, the command line's JSON text out.
let library = null;
const ready = createBoreflex().then((m) => { library = m; });
window.boreflex = {
  ready,
  analyze: (barrel, modes = 3) => library.analyze(JSON.stringify(barrel), modes, 0),
  shot: (barrel) => library.shot(JSON.stringify(barrel)),
  toToml: (barrel) => library.jsonToToml(JSON.stringify(barrel)),
  fromToml: (text) => JSON.parse(library.tomlToJson(text)),
  shotSweep: (barrel, path, from, to, count) => library.shotSweep(JSON.stringify(barrel), path, from, to, count),
};

// ---- The form ---------------------------------------------------------------

// A number as typed: a number when it reads as one, else the text itself,
// for the library to say what is wrong with it; nothing when empty.
function typed(input) {
  const text = input.value.trim();
  if (text === '') return undefined;
  const number = Number(text);
  return Number.isFinite(number) && /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(text) ? number : text;
}

function numberField(label, field, value, hint = '') {
  const wrapper = document.createElement('label');
  wrapper.textContent = label + ' ';
  const input = document.createElement('input');
  input.dataset.field = field;
  input.inputMode = 'decimal';
  input.value = value === undefined ? '' : String(value);
  if (hint) input.placeholder = hint;
  const error = document.createElement('span');
  error.className = 'error';
  wrapper.append(input, error);
  return wrapper;
}

function contourRow(point, index) {
  const row = document.createElement('tr');
  for (const k of [0, 1]) {
    const cell = document.createElement('td');
    const input = document.createElement('input');
    input.dataset.field = `barrel.contour[${index}]`;
    input.dataset.part = k;
    input.inputMode = 'decimal';
    input.size = 7;
    input.value = point[k] === undefined ? '' : String(point[k]);
    cell.append(input);
    row.append(cell);
  }
  const cell = document.createElement('td');
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.textContent = '×';
  remove.title = 'Delete this point';
  remove.addEventListener('click', () => { row.remove(); renumber(); changed(); });
  cell.append(remove);
  row.append(cell);
  return row;
}

function renumber() {
  $$('#contour tbody tr').forEach((row, i) => $$('input', row).forEach((input) => { input.dataset.field = `barrel.contour[${i}]`; }));
  for (const [table, list] of ENTRY_LISTS)
    $$(`${list} .entry`).forEach((box, i) => $$('[data-key]', box).forEach((input) => { input.dataset.field = `${table}[${i}].${input.dataset.key}`; }));
}

function supportBox(end, value) {
  const box = $(`.support[data-end="${end}"]`);
  box.replaceChildren();
  const label = document.createElement('label');
  label.textContent = end === 'breech' ? 'Breech ' : 'Muzzle ';
  const kind = document.createElement('select');
  kind.dataset.field = `supports.${end}`;
  for (const k of ['clamped', 'pinned', 'free', 'springs']) kind.add(new Option(k, k));
  const springs = typeof value === 'object' ? value : null;
  kind.value = springs ? 'springs' : (value || (end === 'breech' ? 'clamped' : 'free'));
  const error = document.createElement('span');
  error.className = 'error';
  label.append(kind, error);
  const translational = numberField('translational spring', `supports.${end}.translational`, springs?.translational);
  const rotational = numberField('rotational spring', `supports.${end}.rotational`, springs?.rotational);
  const show = () => { translational.hidden = rotational.hidden = kind.value !== 'springs'; };
  kind.addEventListener('change', show);
  show();
  box.append(label, translational, rotational);
}

const ATTACHMENT_KEYS = [['name', 'name'], ['at', 'at (empty: the muzzle)'], ['mass', 'mass'], ['inertia', 'inertia'],
  ['overhang', 'overhang'], ['length', 'length (a cylinder)'], ['diameter', 'diameter'], ['bore', 'bore']];

function attachmentBox(a) {
  return entryBox(ATTACHMENT_KEYS, a, () => { renumber(); sliderChoices(); changed(); });
}

function fluteBox(f) {
  return entryBox(FLUTE_KEYS, f, () => { renumber(); changed(); });
}

// The arrays of tables the form edits, and where their entries are.
const ENTRY_LISTS = [['attachment', '#attachments'], ['flute', '#flutes']];
const FLUTE_KEYS = [['from', 'from'], ['to', 'to'], ['count', 'count'], ['width', 'width'], ['depth', 'depth']];

// A group of inputs for one entry of an array of tables ([[attachment]],
// [[flute]]), each input knowing its key.
function entryBox(keys, values, onRemove) {
  const box = document.createElement('div');
  box.className = 'entry';
  for (const [key, label] of keys) {
    const field = numberField(label, '', values[key]);
    $('input', field).dataset.key = key;
    box.append(field);
  }
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.textContent = 'Remove';
  remove.addEventListener('click', () => { box.remove(); onRemove(); });
  box.append(remove);
  return box;
}

const RIFLE_KEYS = ['mass', 'cg_behind', 'cg_below', 'inertia', 'damping'];
const LOAD_KEYS = ['bullet', 'charge', 'velocity', 'pressure', 'start', 'barrel_time', 'spread', 'range'];

function shotFields(rifle = {}, load = {}) {
  const box = $('#shot-fields');
  box.replaceChildren();
  for (const key of RIFLE_KEYS) box.append(numberField('rifle ' + key.replace('_', ' '), `rifle.${key}`, rifle[key]));
  for (const key of LOAD_KEYS) box.append(numberField('load ' + key.replace('_', ' '), `load.${key}`, load[key]));
}

// The form from a barrel's JSON form.
function showBarrel(file) {
  const barrel = file.barrel || {};
  $('#units').value = file.units || 'inch';
  $('#theory').value = file.theory || 'timoshenko';
  $('#bore').value = barrel.bore ?? '';
  const custom = barrel.material !== undefined;
  // A file that names no steel opens as it is, and the library says so.
  $('#steel').value = custom ? 'custom' : (barrel.steel ?? '');
  $('#material').hidden = !custom;
  for (const key of ['modulus', 'density', 'poisson']) $('#' + key).value = barrel.material?.[key] ?? '';
  const body = $('#contour tbody');
  body.replaceChildren(...(barrel.contour || [[0, 1], [24, 1]]).map(contourRow));
  supportBox('breech', file.supports?.breech);
  supportBox('muzzle', file.supports?.muzzle);
  $('#attachments').replaceChildren(...(file.attachment || []).map(attachmentBox));
  $('#flutes').replaceChildren(...(file.flute || []).map(fluteBox));
  shotFields(file.rifle, file.load);
  renumber();
  sliderChoices();
}

// The barrel's JSON form from the form.
function readBarrel() {
  const file = { barrel: {} };
  if ($('#units').value !== 'inch') file.units = $('#units').value;
  file.theory = $('#theory').value;
  const bore = typed($('#bore'));
  if (bore !== undefined) file.barrel.bore = bore;
  file.barrel.contour = $$('#contour tbody tr').map((row) => $$('input', row).map((input) => typed(input) ?? 0));
  if ($('#steel').value === 'custom') {
    file.barrel.material = {};
    for (const key of ['modulus', 'density', 'poisson']) {
      const v = typed($('#' + key));
      if (v !== undefined) file.barrel.material[key] = v;
    }
  } else if ($('#steel').value) {
    file.barrel.steel = $('#steel').value;
  }
  file.supports = {};
  for (const end of ['breech', 'muzzle']) {
    const box = $(`.support[data-end="${end}"]`);
    const kind = $('select', box).value;
    if (kind === 'springs') {
      const springs = {};
      for (const input of $$('input', box)) {
        const v = typed(input);
        if (v !== undefined) springs[input.dataset.field.split('.').pop()] = v;
      }
      file.supports[end] = springs;
    } else {
      file.supports[end] = kind;
    }
  }
  for (const [table, list] of ENTRY_LISTS) {
    const entries = $$(`${list} .entry`).map((box) => {
      const entry = {};
      for (const input of $$('input', box)) {
        const key = input.dataset.key;
        const v = key === 'name' ? (input.value || undefined) : typed(input);
        if (v !== undefined) entry[key] = v;
      }
      return entry;
    });
    if (entries.length) file[table] = entries;
  }
  for (const [table, keys] of [['rifle', RIFLE_KEYS], ['load', LOAD_KEYS]]) {
    const values = {};
    for (const key of keys) {
      const v = typed($(`[data-field="${table}.${key}"]`));
      if (v !== undefined) values[key] = v;
    }
    if (Object.keys(values).length) file[table] = values;
  }
  return file;
}

// ---- Messages ---------------------------------------------------------------

function clearErrors() {
  for (const e of $$('.error')) e.textContent = '';
  for (const e of $$('.bad')) e.classList.remove('bad');
}

// The library's message by the field it names, or above the results.
function showError(error) {
  const field = error.field || '';
  let target = null;
  for (let path = field; path && !target; path = path.replace(/(\.[^.[]*|\[\d+\])$/, '')) {
    target = $(`[data-field="${CSS.escape(path)}"]`);
    if (path.replace(/(\.[^.[]*|\[\d+\])$/, '') === path) break;
  }
  if (target) {
    target.classList.add('bad');
    const slot = target.closest('label')?.querySelector('.error') || $(`.error[data-for="${CSS.escape(field.replace(/\[\d+\]$/, ''))}"]`);
    if (slot) slot.textContent = error.error;
    else $('#general-error').textContent = error.error;
  } else {
    $('#general-error').textContent = error.error;
  }
}

// ---- Drawing ----------------------------------------------------------------

function element(name, attributes, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  if (parent) parent.append(e);
  return e;
}

function text(parent, x, y, content, extra = {}) {
  const t = element('text', { x, y, 'font-size': 12, ...extra }, parent);
  t.textContent = content;
  return t;
}

// The barrel to scale, its attachments as boxes at their places.
function drawBarrel(file, report) {
  const svg = $('#drawing');
  svg.replaceChildren();
  const contour = (file.barrel.contour || []).filter((p) => typeof p[0] === 'number' && typeof p[1] === 'number');
  if (contour.length < 2) return;
  const length = contour[contour.length - 1][0];
  // The drawing spans the barrel and whatever hangs past its muzzle.
  const reach = Math.max(length, ...(file.attachment || []).map((a) => {
    const at = typeof a.at === 'number' ? a.at : length, extent = typeof a.length === 'number' ? a.length : 0;
    return at + (typeof a.overhang === 'number' ? a.overhang : extent / 2) + extent / 2;
  }));
  const widest = Math.max(...contour.map((p) => p[1]), ...(file.attachment || []).map((a) => (typeof a.diameter === 'number' ? a.diameter : 0)));
  const scale = Math.min(740 / reach, 120 / widest);
  const x = (v) => 30 + v * scale, y0 = 80;
  const outline = contour.map((p) => `${x(p[0])},${y0 - (p[1] * scale) / 2}`).concat(contour.slice().reverse().map((p) => `${x(p[0])},${y0 + (p[1] * scale) / 2}`));
  element('polygon', { points: outline.join(' '), fill: '#c9ccd1', stroke: '#333' }, svg);
  if (typeof file.barrel.bore === 'number') {
    const h = (file.barrel.bore * scale) / 2;
    element('rect', { x: x(0), y: y0 - h, width: length * scale, height: 2 * h, fill: '#fff', stroke: 'none' }, svg);
  }
  for (const a of file.attachment || []) {
    const at = typeof a.at === 'number' ? a.at : length;
    const width = (typeof a.length === 'number' ? a.length : 0.05 * length) * scale;
    const height = (typeof a.diameter === 'number' ? a.diameter : widest * 1.1) * scale;
    const start = typeof a.length === 'number' ? x(at + (typeof a.overhang === 'number' ? a.overhang : a.length / 2) - a.length / 2) : x(at) - width / 2;
    element('rect', { x: start, y: y0 - height / 2, width, height, fill: 'rgba(31,119,180,0.35)', stroke: '#1f77b4' }, svg);
    text(svg, start, y0 - height / 2 - 4, a.name || 'attachment', { fill: '#1f77b4' });
  }
  for (const m of report?.modes || []) for (const node of m.nodes || []) element('line', { x1: x(node), x2: x(node), y1: 10, y2: 150, stroke: '#d62728', 'stroke-dasharray': '3,3' }, svg);
}

function plotLines(svg, series, xLabel, yLabel, marks = []) {
  svg.replaceChildren();
  const [width, height] = svg.getAttribute('viewBox').split(' ').slice(2).map(Number);
  const left = 60, right = 15, top = 12, bottom = 32;
  const xs = series.flatMap((s) => s.points.map((p) => p[0])), ys = series.flatMap((s) => s.points.map((p) => p[1])).filter(Number.isFinite);
  if (!xs.length || !ys.length) return;
  const x0 = Math.min(...xs), x1 = Math.max(...xs), y0 = Math.min(...ys), y1 = Math.max(...ys);
  const px = (v) => left + ((v - x0) / (x1 - x0 || 1)) * (width - left - right);
  const py = (v) => top + (1 - (v - y0) / (y1 - y0 || 1)) * (height - top - bottom);
  element('rect', { x: left, y: top, width: width - left - right, height: height - top - bottom, fill: 'none', stroke: '#888' }, svg);
  text(svg, left, height - 8, x0.toPrecision(4));
  text(svg, width - right, height - 8, x1.toPrecision(4), { 'text-anchor': 'end' });
  text(svg, (left + width) / 2, height - 8, xLabel, { 'text-anchor': 'middle' });
  text(svg, left - 4, top + 10, y1.toPrecision(4), { 'text-anchor': 'end' });
  text(svg, left - 4, height - bottom, y0.toPrecision(4), { 'text-anchor': 'end' });
  text(svg, 4, top + (height - top - bottom) / 2, yLabel);
  for (const s of series) {
    let d = '';
    for (const [vx, vy] of s.points) d += Number.isFinite(vy) ? `${d && !d.endsWith('M') ? 'L' : 'M'}${px(vx).toFixed(1)},${py(vy).toFixed(1)}` : 'M';
    element('path', { d: d.replace(/M+$/, '').replace(/M(?=M)/g, ''), fill: 'none', stroke: s.colour, 'stroke-width': 2 }, svg);
  }
  for (const m of marks) element('line', { x1: px(m), x2: px(m), y1: top, y2: height - bottom, stroke: '#555', 'stroke-dasharray': '4,3' }, svg);
}

const COLOURS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#8c564b'];

// A table's rows, each cell [shown, exact]: the text rounded for reading,
// the number whole in data-value for scripts and tests.
function fillTable(selector, rows) {
  const body = $(selector);
  body.replaceChildren();
  for (const cells of rows) {
    const row = body.insertRow();
    for (const [shown, exact] of cells) {
      const cell = row.insertCell();
      cell.textContent = shown;
      cell.dataset.value = String(exact);
    }
  }
}

function showModes(report, units) {
  fillTable('#modes-table tbody', report.modes.map((m, i) => [[i + 1, i + 1], [m.frequency.toFixed(2), m.frequency],
    [m.period.toFixed(4), m.period], [m.muzzle.slope.toPrecision(4), m.muzzle.slope],
    [m.nodes.length ? m.nodes.map((n) => n.toFixed(2)).join(', ') : 'none', m.nodes.join(',')]]));
  const b = report.barrel;
  const length = units === 'mm' ? 'mm' : 'in', mass = units === 'mm' ? 'kg' : 'lb';
  $('#summary').textContent = `${b.length.toPrecision(4)} ${length} long, ${b.mass.toPrecision(4)} ${mass} of steel` +
    (b.attached_mass > 0 ? ` and ${b.attached_mass.toPrecision(4)} ${mass} attached` : '') +
    `; ${report.theory} beam, ${report.elements} elements of degree ${report.degree}, frequencies within about ${report.estimated_error.toExponential(1)}`;
  plotLines($('#shapes'), report.modes.map((m, i) => ({ colour: COLOURS[i % 6], points: m.shape.map((p) => [p[0], p[1]]) })),
    `x (${length})`, 'shape');
}

// ---- The slider ---------------------------------------------------------------

function sliderChoices() {
  const select = $('#slider-path');
  const previous = select.value;
  select.replaceChildren(new Option('the barrel length (cut at the muzzle)', 'length'));
  $$('#attachments .entry').forEach((box, i) => {
    const name = $('[data-key="name"]', box).value || `attachment ${i + 1}`;
    select.add(new Option(`${name}: place`, `attachment[${i}].at`));
    select.add(new Option(`${name}: mass`, `attachment[${i}].mass`));
  });
  if ([...select.options].some((o) => o.value === previous)) select.value = previous;
}

// The slider's range: the barrel's length, or twice the attachment's mass.
function sliderRange(file, path) {
  const contour = file.barrel.contour;
  const length = Number(contour[contour.length - 1][0]);
  if (path === 'length') return [0.5 * length, length];
  const match = /attachment\[(\d+)\]\.(\w+)/.exec(path);
  const a = file.attachment[Number(match[1])];
  if (match[2] === 'at') return [0.5 * length, length];
  return [0, Math.max(2 * (typeof a.mass === 'number' ? a.mass : 1), 0.1)];
}

function sliderValue(file, path) {
  const [lo, hi] = sliderRange(file, path);
  return lo + ((hi - lo) * Number($('#slider').value)) / 1000;
}

// ---- Recomputing --------------------------------------------------------------

let shotTimer = 0;

function compute(fromSlider = false) {
  if (!library) return;
  clearErrors();
  const file = readBarrel();
  const modes = Math.max(1, Math.min(20, Number($('#modes').value) || 3));
  const path = $('#slider-path').value;
  let cut = 0;
  if (fromSlider && path) {
    const value = sliderValue(file, path);
    if (path === 'length') {
      cut = value;
    } else {
      const match = /attachment\[(\d+)\]\.(\w+)/.exec(path);
      const rounded = Number(value.toPrecision(6));  // the value the field shows is the value computed
      file.attachment[Number(match[1])][match[2]] = rounded;
      $(`[data-field="${path}"]`).value = String(rounded);
    }
    $('#slider-value').textContent = value.toPrecision(4);
  }
  const report = JSON.parse(library.analyze(JSON.stringify(file), modes, cut));
  if (report.error) {
    showError(report);
    return;
  }
  showModes(report, file.units);
  drawBarrel(file, report);
  if (!fromSlider) drawSweep(file, modes);
  else markSweep(file);
  clearTimeout(shotTimer);
  if (file.rifle || file.load) shotTimer = setTimeout(() => computeShot(file), 150);
  else $('#shot-results').hidden = true;
}

let sweepState = null;

function drawSweep(file, modes) {
  const path = $('#slider-path').value;
  if (!path) return;
  const [lo, hi] = sliderRange(file, path);
  const result = JSON.parse(library.sweep(JSON.stringify(file), path, lo, hi, 41, Math.min(modes, 3)));
  if (result.error) return;
  sweepState = { result, path };
  markSweep(file);
}

function markSweep(file) {
  if (!sweepState) return;
  const { result, path } = sweepState;
  const count = (result.frequencies.find((r) => r) || []).length;
  const series = [];
  for (let m = 0; m < count; ++m)
    series.push({ colour: COLOURS[m % 6], points: result.values.map((v, k) => [v, result.frequencies[k] ? result.frequencies[k][m] : NaN]) });
  plotLines($('#sweep'), series, $('#slider-path').selectedOptions[0]?.textContent || path, 'Hz', [sliderValue(file, path)]);
}

function computeShot(file) {
  const result = JSON.parse(library.shot(JSON.stringify(file)));
  if (result.error) {
    $('#shot-results').hidden = true;
    showError(result);
    return;
  }
  $('#shot-results').hidden = false;
  $('#shot-summary').textContent = `Barrel time ${result.barrel_time_ms.toFixed(4)} ms; compensation ${result.compensation.toFixed(3)} ` +
    `(1: faster bullets' smaller drop exactly made up); ${result.vertical_in_per_fps.toFixed(4)} in per ft/s at ${result.range_yd} yd.`;
  fillTable('#exits-table tbody', result.exits.map((e) => [[e.velocity_fps.toFixed(1), e.velocity_fps],
    [e.time_ms.toFixed(4), e.time_ms], [e.muzzle_angle_moa.toFixed(4), e.muzzle_angle_moa],
    [e.launch_angle_moa.toFixed(4), e.launch_angle_moa], [e.rifle_angle_moa.toFixed(4), e.rifle_angle_moa]]));
  const h = result.history;
  plotLines($('#shot-plot'), [
    { colour: COLOURS[0], points: h.time_ms.map((t, k) => [t, h.muzzle_angle_moa[k]]) },
    { colour: COLOURS[1], points: h.time_ms.map((t, k) => [t, h.rifle_angle_moa[k]]) },
  ], 'time (ms): the muzzle (blue) and the rifle (red)', 'MOA', result.exits.map((e) => e.time_ms));
}

// The tuner chart: the compensation over the slider's whole range, with the
// line of full compensation; 21 shots, so only when asked for.
function drawTunerChart() {
  const file = readBarrel();
  const path = $('#slider-path').value;
  const [lo, hi] = sliderRange(file, path);
  const result = JSON.parse(library.shotSweep(JSON.stringify(file), path, lo, hi, 21));
  const svg = $('#tuner-chart');
  if (result.error) {
    showError(result);
    return;
  }
  svg.removeAttribute('hidden');
  plotLines(svg, [
    { colour: COLOURS[0], points: result.values.map((v, k) => [v, result.compensation[k] ?? NaN]) },
    { colour: COLOURS[2], points: [[lo, 1], [hi, 1]] },
  ], ($('#slider-path').selectedOptions[0]?.textContent || path) + ' (green: full compensation)', 'compensation', [sliderValue(file, path)]);
}
$('#chart').addEventListener('click', drawTunerChart);

function changed() { compute(false); }

// ---- Files --------------------------------------------------------------------

function openText(text) {
  const parsed = JSON.parse(library.tomlToJson(text));
  if (parsed.error) {
    $('#file-error').textContent = parsed.error;
    return;
  }
  $('#file-error').textContent = '';
  // A classic A/B/C/D profile is shown as the contour points it stands for.
  const profile = parsed.barrel?.profile;
  if (profile) {
    const points = [[0, profile.a], [profile.ab, profile.b], [profile.ab + profile.bc, profile.c]];
    if (profile.d !== undefined || profile.cd !== undefined) points.push([profile.ab + profile.bc + profile.cd, profile.d]);
    parsed.barrel.contour = points;
    delete parsed.barrel.profile;
  }
  showBarrel(parsed);
  changed();
}

$('#open').addEventListener('change', async (event) => {
  const chosen = event.target.files[0];
  if (chosen) openText(await chosen.text());
});

$('#save').addEventListener('click', () => {
  const text = library.jsonToToml(JSON.stringify(readBarrel()));
  if (text.startsWith('{')) {
    $('#file-error').textContent = JSON.parse(text).error;
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = 'barrel.toml';
  link.click();
  URL.revokeObjectURL(link.href);
});

for (const example of $$('script[type="text/x-barrel"]')) $('#example').add(new Option(example.dataset.name, example.id));
$('#example').addEventListener('change', () => {
  const chosen = $('#example').value;
  if (chosen) openText(document.getElementById(chosen).textContent);
});

$('#add-point').addEventListener('click', () => {
  const rows = $$('#contour tbody tr');
  const last = rows.length ? $$('input', rows[rows.length - 1]).map((i) => Number(i.value)) : [0, 1];
  $('#contour tbody').append(contourRow([last[0] + 1, last[1]], rows.length));
  changed();
});
$('#add-flute').addEventListener('click', () => {
  const contour = readBarrel().barrel.contour;
  const length = Number(contour[contour.length - 1][0]) || 24;
  $('#flutes').append(fluteBox({ from: Number((0.3 * length).toPrecision(3)), to: Number((0.8 * length).toPrecision(3)), count: 6, width: 0.15, depth: 0.05 }));
  renumber();
  changed();
});
$('#add-attachment').addEventListener('click', () => {
  $('#attachments').append(attachmentBox({ name: 'tuner', mass: 0.3 }));
  renumber();
  sliderChoices();
  changed();
});
$('#steel').addEventListener('change', () => { $('#material').hidden = $('#steel').value !== 'custom'; });
$('#editor').addEventListener('input', () => { sliderChoices(); changed(); });
$('#editor').addEventListener('change', changed);
$('#slider').addEventListener('input', () => compute(true));
$('#slider-path').addEventListener('change', () => { $('#slider').value = 1000; changed(); });

ready.then(() => {
  $('#slider').value = 1000;
  const first = $('script[type="text/x-barrel"][data-name="suppressor.toml"]') || $('script[type="text/x-barrel"]');
  if (first) openText(first.textContent);
  else { showBarrel({ barrel: { bore: 0.308, contour: [[0, 1.2], [3, 1.2], [26, 0.75]] } }); changed(); }
  document.body.dataset.ready = 'yes';
});
