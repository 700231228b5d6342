// Test helper: serves a folder on 127.0.0.1, opens one of its pages in headless Chromium with
// the Ruffle player's polyfill added to it (in place of the browser plug-in the page was made
// for), waits for the movie to load and WAIT_MS more, and writes a PNG of the top-left
// WIDTH × HEIGHT pixels.
// Usage: node pageplay.mjs FOLDER PAGE.html OUT.png WIDTH HEIGHT [WAIT_MS]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
const [folder, pageName, out, width, height, wait] = process.argv.slice(2);
const w = +width, h = +height, waitMs = +(wait || 3000);
const here = path.dirname(new URL(import.meta.url).pathname);
const ruffleDir = path.join(here, 'node_modules/@ruffle-rs/ruffle');
const polyfill = '<script>window.RufflePlayer={config:{autoplay:"on",unmuteOverlay:"hidden",' +
  'splashScreen:false,letterbox:"off",contextMenu:"off",quality:"best"}};</script>' +
  '<script src="/ruffle/ruffle.js"></script>';
const srv = http.createServer((req, res) => {
  const url = decodeURIComponent(req.url.split('?')[0]);
  if (url.startsWith('/ruffle/')) {
    const f = path.join(ruffleDir, path.basename(url));
    if (fs.existsSync(f)) {
      res.writeHead(200, { 'content-type': f.endsWith('.wasm') ? 'application/wasm' : 'text/javascript' });
      return res.end(fs.readFileSync(f));
    }
  }
  const f = path.join(folder, path.basename(url));
  if (!fs.existsSync(f)) { res.writeHead(404); return res.end(); }
  if (f.endsWith('.html')) {
    res.writeHead(200, { 'content-type': 'text/html' });
    return res.end(fs.readFileSync(f, 'utf8').replace('</head>', polyfill + '</head>'));
  }
  res.writeHead(200, { 'content-type': 'application/x-shockwave-flash' });
  return res.end(fs.readFileSync(f));
});
await new Promise(r => srv.listen(0, '127.0.0.1', r));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'] });
const page = await browser.newPage({ viewport: { width: w + 40, height: h + 40 } });
await page.goto(`http://127.0.0.1:${srv.address().port}/${encodeURIComponent(pageName)}`);
await page.waitForSelector('ruffle-object, ruffle-embed', { timeout: 90000 });
// The movie's metadata arrive once the player has fetched and read it; on a busy machine that
// can take longer than the wait that follows.
await page.waitForFunction(() => {
  const p = document.querySelector('ruffle-object, ruffle-embed');
  return p && p.metadata;
}, null, { timeout: 90000 });
await page.waitForTimeout(waitMs);
await page.screenshot({ path: out, clip: { x: 0, y: 0, width: w + 40, height: h + 40 } });
await browser.close(); srv.close();
