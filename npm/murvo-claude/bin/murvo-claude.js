#!/usr/bin/env node
// Runs the installer this package carries with the arguments given, and ends with its exit
// status. The installer is a Windows program; anywhere else this says so and ends with 69.
'use strict';

const path = require('path');
const { spawnSync } = require('child_process');

const EX_UNAVAILABLE = 69;

if (process.platform !== 'win32') {
  process.stderr.write(
    'murvo-claude: this installer puts the Murvo Desktop trampoline into Claude Desktop on ' +
      'Windows and runs on Windows only (this system is ' + process.platform + ')\n');
  process.exit(EX_UNAVAILABLE);
}

const installer = path.join(__dirname, '..', 'murvo-desktop-install.exe');
const run = spawnSync(installer, process.argv.slice(2), { stdio: 'inherit', windowsHide: true });
if (run.error) {
  process.stderr.write('murvo-claude: could not start ' + installer + ': ' + run.error.message + '\n');
  process.exit(EX_UNAVAILABLE);
}
process.exit(run.status === null ? 1 : run.status);
