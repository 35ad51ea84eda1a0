'use strict';
// A D-Bus session bus of the test's own, for each browser a test starts.
//
//   session.bus = await startSessionBus(folder, (bus) => { session.bus = bus; });
//   spawn(browser, args, { env: { ...process.env, ...session.bus.environment } });
//   session.bus.killNow();
//
// A browser given no bus finds one itself: libdbus autolaunches one through
// the X display, and GLib and WebKit then have that bus start the document
// portal (a FUSE file system mounted in the browser's home, which then
// cannot be removed), the desktop portal and the accessibility bus, all
// outside the test's process groups, so they outlive it. On a desktop the
// browser would use the person's own bus instead, and start those there.
// This bus offers no services to start (its configuration names no service
// folder): a browser's call to a portal or the accessibility bus fails at
// once, and nothing runs that the test did not start. The daemon is a
// process group of its own, killed with killNow(); its socket lives in
// `folder`, which goes with the session's.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const DBUS_DAEMON = process.env.TAMBOREL_DBUS_DAEMON || '/usr/bin/dbus-daemon';

// A session bus anyone of this user may talk on, with no <servicedir> and
// no <standard_session_servicedirs/>.
function configuration(folder) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

// Starts the daemon, its files in `folder` (made if missing); resolves once
// it listens, to { address, pid, environment, killNow }. `environment` is what a
// browser's environment needs: the bus, and no accessibility bridge (GTK 3's
// and GTK 4's), which would only ask the bus for what it does not have.
// `spawned`, if given, is handed { pid, killNow } as soon as the daemon
// runs, before it listens: a signal that ends the test while it waits then
// finds a daemon to kill.
async function startSessionBus(folder, spawned = () => {}) {
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  const config = path.join(folder, 'session.conf');
  fs.writeFileSync(config, configuration(folder));
  // What the daemon says goes to a file, not a pipe: it may write a warning
  // (one about its file limit, for one) just after it printed its address,
  // and a write to a pipe nobody reads any more ends it by SIGPIPE.
  const log = path.join(folder, 'daemon.log');
  const logFile = fs.openSync(log, 'w');
  let daemon;
  try {
    daemon = spawn(DBUS_DAEMON, [`--config-file=${config}`, '--nofork', '--print-address=3'],
      { detached: true, stdio: ['ignore', 'ignore', logFile, 'pipe'] });
  } finally {
    fs.closeSync(logFile);
  }
  const killNow = () => {
    if (daemon.pid && daemon.exitCode === null && daemon.signalCode === null) {
      try { process.kill(-daemon.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
  };
  try {
    spawned({ pid: daemon.pid, killNow });
    let started;
    const address = await new Promise((resolve, reject) => {
      let text = '';
      daemon.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      const failed = (code, signal) => reject(new Error(`${DBUS_DAEMON} ended (${signal || code}) before it listened: ${fs.readFileSync(log, 'utf8').trim()}`));
      daemon.once('error', reject);
      daemon.once('exit', failed);
      started = () => { daemon.off('error', reject); daemon.off('exit', failed); };
    }).finally(() => started());
    // Its pipe must not keep this process alive; the daemon writes the
    // address once only.
    daemon.stdio[3].destroy();
    daemon.unref();
    const environment = { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: '1', GTK_A11Y: 'none' };
    return { address, pid: daemon.pid, environment, killNow };
  } catch (error) {
    killNow();
    throw error;
  }
}

module.exports = { startSessionBus };
