// Test helper: the player service. Plays SWF movies the way ../shared/tools/swf/swfplay does (the
// same Ruffle, page, wait, screenshot and trace lines) but keeps one headless Chromium alive for
// many movies: starting the browser is most of a short play. Each movie gets a fresh browser
// context, so movies cannot influence each other; a few play at once (half the cores the service
// may use, at most four), the rest wait their turn.
// Clients (swfplayc.mjs) send one request per connection on the Unix socket SOCKET.
// Usage: node swfplayd.mjs SOCKET
// It leaves when idle for SWFPLAYD_IDLE_MS (120 s), or when the process SWFPLAYD_OWNER (the test
// run that started it) has ended.
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const socketPath = process.argv[2];
const cache = process.env.SWF_TOOLS_CACHE || path.join(os.homedir(), '.cache/swf-check-tools');
const { chromium } = createRequire(path.join(cache, 'package.json'))('playwright-core');
const ruffleDir = path.join(cache, 'node_modules/@ruffle-rs/ruffle');
// Movies played at once: each keeps about one core busy with the player's software rendering.
const pages = Math.max(1, +(process.env.SWFPLAYD_PAGES || Math.min(4, Math.floor(os.availableParallelism() / 2))));
const idleMs = +(process.env.SWFPLAYD_IDLE_MS || 120000);
const owner = +(process.env.SWFPLAYD_OWNER || 0);

// The stage size in pixels from the movie's header (uncompressed or zlib).
function stageSize(data) {
  let body = data;
  if (data[0] === 0x43) body = Buffer.concat([data.subarray(0, 8), zlib.inflateSync(data.subarray(8))]);
  const nb = body[8] >> 3;
  let bits = '';
  for (let i = 8; i < 8 + Math.ceil((5 + 4 * nb) / 8); i++) bits += body[i].toString(2).padStart(8, '0');
  const rd = (o) => { let v = parseInt(bits.substr(5 + o * nb, nb), 2); if (v >= 2 ** (nb - 1)) v -= 2 ** nb; return v; };
  return { w: Math.round((rd(1) - rd(0)) / 20), h: Math.round((rd(3) - rd(2)) / 20) };
}

function pageHtml(w, h) {
  return `<!doctype html><html><body style="margin:0;background:#888">
<div id="c"></div><script>window.RufflePlayer=window.RufflePlayer||{};window.RufflePlayer.config={autoplay:"on",unmuteOverlay:"hidden",splashScreen:false,logLevel:"info",letterbox:"off",contextMenu:"off",quality:"best"};</script>
<script src="/ruffle/ruffle.js"></script><script>
const r=window.RufflePlayer.newest();const p=r.createPlayer();p.style.width="${w}px";p.style.height="${h}px";
document.getElementById("c").appendChild(p);p.ruffle().load({url:"/movie.swf"}).then(()=>{window.__loaded=1}).catch(e=>{window.__err=String(e)});
</script></body></html>`;
}

// Serves one movie's page, the movie and the player on 127.0.0.1, as the player tool does.
async function serve(data, w, h) {
  const html = pageHtml(w, h);
  const srv = http.createServer((req, res) => {
    if (req.url === '/') { res.writeHead(200, { 'content-type': 'text/html' }); return res.end(html); }
    if (req.url === '/movie.swf') { res.writeHead(200, { 'content-type': 'application/x-shockwave-flash' }); return res.end(data); }
    if (req.url.startsWith('/ruffle/')) {
      const f = path.join(ruffleDir, path.basename(req.url.split('?')[0]));
      if (fs.existsSync(f)) { res.writeHead(200, { 'content-type': f.endsWith('.wasm') ? 'application/wasm' : 'text/javascript' }); return res.end(fs.readFileSync(f)); }
    }
    res.writeHead(404); res.end();
  });
  await new Promise(r => srv.listen(0, '127.0.0.1', r));
  return srv;
}

// The browser, launched on first use and again after it died.
let browserPromise = null;
function browser() {
  if (!browserPromise) {
    // The service closes the browser itself once its requests are done, not at a signal.
    browserPromise = chromium.launch({ handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false, executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
    browserPromise.then(b => b.on('disconnected', () => { browserPromise = null; }), () => { browserPromise = null; });
  }
  return browserPromise;
}

// Plays one movie: { status, traces, error } as the player tool's exit status, standard output
// lines and standard error; { unavailable: true } when the browser could not start or died, which
// is no fault of the movie.
async function play(req) {
  const data = fs.readFileSync(req.movie);
  const stage = stageSize(data);
  const w = req.width ?? stage.w, h = req.height ?? stage.h;
  let b;
  try { b = await browser(); } catch { return { unavailable: true }; }
  try { return await playIn(b, req, data, w, h); } catch (e) {
    if (!b.isConnected()) return { unavailable: true };
    throw e;
  }
}

async function playIn(b, req, data, w, h) {
  const srv = await serve(data, w, h);
  const context = await b.newContext({ viewport: { width: Math.max(w, 50), height: Math.max(h, 50) } });
  try {
    const page = await context.newPage();
    const traces = [];
    page.on('console', m => {
      const t = m.text();
      if (req.all) { traces.push(t); return; }
      const mm = /log_adapter\.rs:\d+%c (.*?) color: whitesmoke/s.exec(t);   // trace() output of the movie
      if (mm) traces.push(mm[1]);
      else if (/ERROR|WARN/.test(t)) traces.push('player: ' + t.replace(/%c/g, '').replace(/ color:.*$/s, ''));
    });
    await page.goto(`http://127.0.0.1:${srv.address().port}/`);
    await page.waitForFunction(() => window.__loaded || window.__err, null, { timeout: req.loadMs });
    await page.waitForTimeout(req.ms);
    const err = await page.evaluate(() => window.__err);
    await page.screenshot({ path: req.out, clip: { x: 0, y: 0, width: w, height: h } });
    return { status: err ? 1 : 0, traces: [...traces], error: err ? 'load error: ' + err : '' };
  } finally {
    await context.close().catch(() => {});
    srv.close();
  }
}

// At most `pages` movies play at once.
let active = 0, lastUse = Date.now();
const waiting = [];
async function turn(job) {
  if (active < pages) ++active;
  else await new Promise(r => waiting.push(r));  // a finished job hands its place over
  try { return await job(); } finally {
    lastUse = Date.now();
    if (waiting.length) waiting.shift()(); else --active;
  }
}

function answer(conn, line) {
  let req;
  try { req = JSON.parse(line); } catch { return conn.end(JSON.stringify({ status: 2, traces: [], error: 'bad request' }) + '\n'); }
  turn(() => play(req)).then(
    r => conn.end(JSON.stringify(r) + '\n'),
    e => conn.end(JSON.stringify({ status: 1, traces: [], error: String(e && e.stack || e) }) + '\n'));
}

const server = net.createServer(conn => {
  let buf = '';
  conn.setEncoding('utf8');
  conn.on('error', () => {});
  conn.on('data', chunk => {
    buf += chunk;
    if (buf.length > 65536) return conn.destroy();  // no request is this long
    const nl = buf.indexOf('\n');
    if (nl >= 0) { conn.removeAllListeners('data'); answer(conn, buf.slice(0, nl)); }
  });
});

function listen() {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(socketPath, () => { server.off('error', reject); resolve(); });
  });
}

function reachable() {
  return new Promise(resolve => {
    const c = net.createConnection(socketPath, () => { c.destroy(); resolve(true); });
    c.on('error', () => resolve(false));
  });
}

// Another service may have started at the same moment: the one that answers stays. A socket
// nobody answers on is left from a service that was killed.
try {
  await listen();
} catch (e) {
  if (e.code !== 'EADDRINUSE' || await reachable()) process.exit(0);
  fs.rmSync(socketPath, { force: true });
  await listen();
}
const ours = fs.statSync(socketPath).ino;

// Stops taking requests, finishes those it has, closes the browser and leaves.
let closing = false;
async function leave() {
  if (closing) return;
  closing = true;
  server.close();
  try { if (fs.lstatSync(socketPath).ino === ours) fs.rmSync(socketPath); } catch {}
  while (active > 0 || waiting.length > 0) await new Promise(r => setTimeout(r, 200));
  if (browserPromise) await (await browserPromise.catch(() => null))?.close().catch(() => {});
  process.exit(0);
}

function ownerGone() {
  if (!owner) return false;
  try { process.kill(owner, 0); return false; } catch (e) { return e.code === 'ESRCH'; }
}

function replaced() {
  try { return fs.lstatSync(socketPath).ino !== ours; } catch { return true; }
}

setInterval(() => {
  const idle = active === 0 && waiting.length === 0 && Date.now() - lastUse > idleMs;
  if (idle || ownerGone() || replaced()) leave();
}, 1000);
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, leave);
