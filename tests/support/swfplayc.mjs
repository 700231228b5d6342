// Test helper: plays a movie through the player service (swfplayd.mjs), starting the service when
// none is running. Arguments, output and exit status are those of ../shared/tools/swf/swfplay.
// Usage: node swfplayc.mjs MOVIE.swf OUT.png [--ms 1500] [--width W --height H] [--load-ms 90000]
// Exits 75 when the service cannot be reached or gave no answer: the caller then runs swfplay.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

const kUnavailable = 75;
const args = process.argv.slice(2);
const opt = (k, d) => { const i = args.indexOf(k); return i >= 0 ? args[i + 1] : d; };
const request = {
  movie: path.resolve(args[0]),
  out: path.resolve(args[1]),
  ms: +opt('--ms', 1500),
  loadMs: +opt('--load-ms', process.env.SWFPLAY_LOAD_MS || 90000),
  all: !!process.env.SWFPLAY_ALL,
};
if (args.includes('--width')) request.width = +opt('--width');
if (args.includes('--height')) request.height = +opt('--height');

// The service's folder: private to this user, since anyone who can reach the socket can have
// files read and written in the user's name. A test run names a folder of its own
// (SWFPLAYD_FOLDER), so that it plays its movies in its own service.
const folder = process.env.SWFPLAYD_FOLDER || `/tmp/quenvar-swfplayd-${process.getuid()}`;
try { fs.mkdirSync(folder, { mode: 0o700 }); } catch (e) { if (e.code !== 'EEXIST') process.exit(kUnavailable); }
const info = fs.lstatSync(folder);
if (!info.isDirectory() || info.uid !== process.getuid() || (info.mode & 0o077) !== 0) {
  console.error(`swfplayc: ${folder} is not a private folder`);
  process.exit(kUnavailable);
}
const socketPath = path.join(folder, 'socket');

// One request on one connection: the answer, or null when the service could not be reached
// (`reached` false) or closed without answering.
function ask() {
  return new Promise(resolve => {
    let reached = false, text = '';
    const conn = net.createConnection(socketPath, () => { reached = true; conn.write(JSON.stringify(request) + '\n'); });
    conn.setEncoding('utf8');
    conn.on('data', chunk => { text += chunk; });
    conn.on('error', () => {});
    conn.on('close', () => {
      try { resolve({ reached, answer: JSON.parse(text) }); } catch { resolve({ reached, answer: null }); }
    });
  });
}

// Starts the service, its messages going to a log in its folder; false once it has failed.
let failed = false;
function start() {
  const log = fs.openSync(path.join(folder, 'log'), 'a', 0o600);
  const service = spawn(process.execPath, [path.join(path.dirname(new URL(import.meta.url).pathname), 'swfplayd.mjs'), socketPath],
    { detached: true, cwd: '/', stdio: ['ignore', log, log] });
  fs.closeSync(log);
  // Exit 0 means another service won the race to the socket.
  service.on('exit', code => { if (code !== 0) failed = true; });
  service.unref();
}

const sleep = ms => new Promise(r => setTimeout(r, ms));
let started = false;
for (const deadline = Date.now() + 30000; Date.now() < deadline && !failed;) {
  const { reached, answer } = await ask();
  if (answer && !answer.unavailable) {
    for (const t of answer.traces) console.log(t);
    if (answer.error) console.error(answer.error);
    process.exitCode = answer.status;
    process.exit();
  }
  if (reached) break;  // the service took the request but could not play it: not again
  if (!started) { start(); started = true; }
  await sleep(100);
}
process.exit(kUnavailable);
