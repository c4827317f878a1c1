// Checks the browser build's wait paths (web/wait_paths.txt) against the program as linked.
//
//   node web/check_wait_paths.mjs WASM_DIS CHECKED_WASM LIST WAIT_IMPORT...
//
// CHECKED_WASM is the build that checks its instrumentation (build/web/checked: function names
// kept, and a trap wherever a function left out of the list is on the stack when the program
// waits). Asyncify instruments exactly the functions that the list names; a function that can
// be on the stack at a wait and is not instrumented corrupts the program when it waits. This
// check proves the part that can be seen without running: every function that calls, directly
// or through a C++ exception's call wrapper with a known target, a function that can wait (an
// instrumented one or WAIT_IMPORT) is instrumented itself; each dispatcher of such a wrapper is
// instrumented; and every name in the list is in the program. What it cannot see (calls through
// function pointers and virtual functions) the page's test checks by running the checked build.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';

const [wasmDis, wasmFile, listFile, ...waitImports] = process.argv.slice(2);
if (!wasmDis || !wasmFile || !listFile || waitImports.length === 0) {
  console.error('usage: node web/check_wait_paths.mjs WASM_DIS CHECKED_WASM LIST WAIT_IMPORT...');
  process.exit(2);
}

// Names in the text form escape every byte outside a small set as \XX.
const unescape = (name) =>
  Buffer.from(name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))),
              'latin1').toString('utf8');

const text = execFileSync(wasmDis, [wasmFile], {maxBuffer: 1 << 30, encoding: 'utf8'});
const lines = text.split('\n');

const imports = new Set();
const functions = new Map();  // name -> {calls: Set of names, reads: Set of globals, sets: [...]}
const table = new Map();      // index -> name
let current = null;
for (let i = 0; i < lines.length; ++i) {
  const line = lines[i];
  let m;
  if ((m = /^ \(import "[^"]*" "[^"]*" \(func \$(\S+)/.exec(line))) {
    imports.add(unescape(m[1]));
    continue;
  }
  if ((m = /^ \(elem (?:\$\S+ )?\(i32\.const (\d+)\)(?: func)?((?: \$\S+)*)\)$/.exec(line))) {
    m[2].trim().split(/\s+/).forEach((name, k) => table.set(Number(m[1]) + k, unescape(name.slice(1))));
    continue;
  }
  if ((m = /^ \(func \$(\S+)/.exec(line))) {
    current = {calls: new Set(), invokes: [], reads: new Set(), sets: []};
    functions.set(unescape(m[1]), current);
    continue;
  }
  if (!line.startsWith('  ')) current = null;
  if (!current) continue;
  for (const call of line.matchAll(/\(call \$(\S+)/g)) {
    const callee = unescape(call[1]);
    // A call inside a try goes out through invoke_SIG(index, ...), which calls the table's
    // function at index through the module's dynCall_SIG.
    const invoke = /^(?:legalimport\$)?invoke_(\w+)$/.exec(callee);
    const index = invoke && /^\s*\(i32\.const (\d+)\)/.exec(lines[i + 1]);
    if (index) current.invokes.push({sig: invoke[1], index: Number(index[1])});
    else current.calls.add(callee);
  }
  for (const read of line.matchAll(/\(global\.get \$(\S+)\)/g)) current.reads.add(read[1]);
  if ((m = /\(global\.set \$(\S+)$/.exec(line))) current.sets.push([m[1], lines[i + 1].trim()]);
}

const problems = [];

// Asyncify's unwind start sets its state to 1 and takes its data's address: every instrumented
// function reads that address (to save its place); the checks added elsewhere read only the state.
const start = functions.get('asyncify_start_unwind');
const data = start && start.sets.find(([, value]) => value === '(local.get $0)');
if (!data) {
  console.error(`${wasmFile}: no Asyncify instrumentation found (asyncify_start_unwind)`);
  process.exit(1);
}
const instrumented = new Set();
for (const [name, f] of functions) {
  if (!name.startsWith('asyncify_') && f.reads.has(data[0])) instrumented.add(name);
}

const canWait = (name) => instrumented.has(name) || waitImports.includes(name);
for (const [name, f] of functions) {
  if (instrumented.has(name) || name.startsWith('asyncify_')) continue;
  for (const callee of f.calls) {
    if (canWait(callee)) problems.push(`${name} calls ${callee}, which can wait`);
  }
  for (const {index} of f.invokes) {
    const callee = table.get(index);
    if (canWait(callee)) problems.push(`${name} calls ${callee}, which can wait`);
  }
}
for (const [name, f] of functions) {
  for (const {sig, index} of f.invokes) {
    const dispatcher = `dynCall_${sig}`;
    if (canWait(table.get(index)) && functions.has(dispatcher) && !instrumented.has(dispatcher)) {
      problems.push(`${dispatcher} calls ${table.get(index)} for ${name}, and it can wait`);
    }
  }
}

// The list: one name a line (as the text form shows it, unescaped), '*' for any run of
// characters, '#' comments.
const entries = fs.readFileSync(listFile, 'utf8').split('\n').map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'));
const names = [...functions.keys()];
for (const entry of entries) {
  const pattern = new RegExp('^' + entry.split('*').map((s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))
      .join('.*') + '$');
  if (!names.some((n) => pattern.test(n))) problems.push(`the list names "${entry}", which the program does not have`);
}

if (problems.length) {
  console.error(`${listFile} does not match the program:\n  ` + [...new Set(problems)].join('\n  ') +
                '\nA function that calls one that can wait must be listed itself; a name that ' +
                'is gone must go.');
  process.exit(1);
}
console.log(`wait paths: ${instrumented.size} functions instrumented, every direct path to a wait among them`);
