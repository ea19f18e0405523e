// SPDX-License-Identifier: MIT
// The page: loads a ship (a file, or the default), shows its figures, its settled figures
// and its golden hash, and flies it in the canvas. All computing is libtrevalo's, through
// the calls of webship.cpp; the page only passes text in and draws what comes out.
'use strict';

const HashFrames = 4000;     // the golden table's frames per ship
const FramesPerDraw = 5;     // frames stepped per animation frame: half a tick
const TrailLength = 2000;    // positions kept for the drawn track
const MaxFileBytes = 10e6;   // what a ship file may hold; larger ones are refused unread

const figureNames = ['MaxSpeed', 'BaseOrbit', 'Mass', 'Agility', 'Delta'];
const summaryNames = ['frames', 'laps', 'settled', 'capture_time', 'period', 'r_min', 'r_mean', 'r_max',
                      'offset', 'closest_approach', 'speed_min', 'speed_mean', 'speed_max'];

const $ = (id) => document.getElementById(id);

createTrevalo().then((M) => {
  const text = (pointer) => M.UTF8ToString(pointer);
  let trail = [];
  let view = {scale: 1, orbit: 0};
  let flying = false;
  let shown = 0; // ships shown so far

  function fillTable(table, names, valueOf) {
    table.replaceChildren();
    names.forEach((name, i) => {
      const row = table.insertRow();
      row.insertCell().textContent = name;
      const cell = row.insertCell();
      cell.className = 'value';
      cell.id = 'figure-' + name;
      cell.textContent = valueOf(i);
    });
  }

  // Shows the current ship: its figures, golden hash and summary, then starts its flight.
  function show(name) {
    document.body.dataset.state = 'computing';
    $('shipName').textContent = name;
    fillTable($('figures'), figureNames, (i) => text(M._web_def_figure(i)));
    $('hash').textContent = text(M._web_hash_text(HashFrames));
    fillTable($('summary'), summaryNames, () => '...');
    startFlight();
    // A ship that never settles is run for 1,000,000 frames (about half a second here), so
    // the summary comes after the figures and the hash are painted. The token drops the
    // summary of a ship replaced in the meantime.
    const token = ++shown;
    setTimeout(() => {
      if (token !== shown)
        return;
      const status = M._web_summarise();
      fillTable($('summary'), summaryNames,
                (i) => status === 0 ? text(M._web_summary_figure(i)) : '');
      if (status !== 0)
        $('message').textContent = 'no summary: ' + text(M._trevalo_status_text(status));
      document.body.dataset.state = 'ready';
    }, 0);
  }

  function startFlight() {
    trail = [];
    flying = M._web_fly_start() === 0;
    if (!flying)
      return;
    const orbit = Math.abs(Number(text(M._web_def_figure(1))));
    const reach = Math.max(Math.abs(M._web_fly_x()), Math.abs(M._web_fly_y()), orbit);
    // Finite and above 0, or the track is drawn at a scale of 1.
    const scale = 0.45 * $('sky').width / reach;
    view = {scale: Number.isFinite(scale) && scale > 0 ? scale : 1, orbit};
  }

  function draw() {
    const sky = $('sky');
    const g = sky.getContext('2d');
    const half = sky.width / 2;
    g.fillStyle = '#0b1020';
    g.fillRect(0, 0, sky.width, sky.height);
    g.strokeStyle = '#3a4a7a';
    g.beginPath();
    const radius = view.orbit * view.scale;
    if (Number.isFinite(radius) && radius < 4 * sky.width)
      g.arc(half, half, radius, 0, 2 * Math.PI);
    g.stroke();
    // Points far outside the canvas (a ship that flies off) are not drawn.
    const shown = (p) => Number.isFinite(p.x) && Number.isFinite(p.y) &&
                         Math.abs(p.x) < 10 * sky.width && Math.abs(p.y) < 10 * sky.height;
    g.strokeStyle = '#7fd3ff';
    g.beginPath();
    let pen = false;
    for (const p of trail) {
      if (!shown(p)) {
        pen = false;
        continue;
      }
      if (pen)
        g.lineTo(half + p.x, half - p.y);
      else
        g.moveTo(half + p.x, half - p.y);
      pen = true;
    }
    g.stroke();
    const last = trail[trail.length - 1];
    if (last && shown(last)) {
      g.fillStyle = '#ffd060';
      g.beginPath();
      g.arc(half + last.x, half - last.y, 4, 0, 2 * Math.PI);
      g.fill();
    }
  }

  function tick() {
    if (flying && M._web_fly_step(FramesPerDraw) === 0) {
      trail.push({x: M._web_fly_x() * view.scale, y: M._web_fly_y() * view.scale});
      if (trail.length > TrailLength)
        trail.splice(0, trail.length - TrailLength);
      $('frame').textContent = String(M._web_fly_frame());
    }
    draw();
    requestAnimationFrame(tick);
  }

  // The file's bytes as they are: decoded to text here, ill-formed UTF-8 would be mended
  // into a ship the tool refuses.
  function loadBytes(name, bytes) {
    const at = M._malloc(Math.max(bytes.length, 1));
    if (!at) {
      $('message').textContent = name + ': not enough memory to read it';
      return;
    }
    M.HEAPU8.set(bytes, at);
    const status = M._web_load(at, bytes.length);
    M._free(at);
    if (status !== 0) {
      $('message').textContent = name + ': ' + (text(M._web_message()) || text(M._trevalo_status_text(status)));
      return;
    }
    $('message').textContent = '';
    show(name);
  }

  $('shipFile').addEventListener('change', () => {
    const file = $('shipFile').files[0];
    if (!file)
      return;
    if (file.size > MaxFileBytes) {
      $('message').textContent = file.name + ': larger than 10 MB, more than a ship file holds';
      return;
    }
    file.arrayBuffer().then((body) => loadBytes(file.name, new Uint8Array(body)),
                     () => { $('message').textContent = file.name + ': could not be read'; });
  });
  $('defaultShip').addEventListener('click', () => {
    M._web_load_default();
    $('shipFile').value = '';
    $('message').textContent = '';
    show('default ship');
  });

  $('version').textContent = text(M._trevalo_version()) + ', model ' + M._trevalo_model_version();
  show('default ship');
  requestAnimationFrame(tick);
});
