// Entry chunk size: builds the front end into a scratch folder with the project's own Vite
// settings, follows the entry's static imports (what the browser must fetch before the first
// view), and reports their gzip size against the budget, plus where each heavy package ended up.
//
//   node bench/workspace/entry_size.mjs
//
// Exits 1 when the entry is over budget or a heavy package is reachable from it statically.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { build } from 'vite';

const budgetBytes = 250 * 1024;
// Packages that must only load with the views that use them.
const heavyPackages = ['maplibre-gl', 'pdfjs-dist', 'jspdf', 'pdf-lib', 'html2canvas', 'qrcode', 'chart.js', '@turf/turf'];

const root = new URL('../..', import.meta.url).pathname;
const outDir = await mkdtemp(join(tmpdir(), 'tovra-entry-size-'));
const chunks = new Map();

const recordChunks = {
  name: 'tovra-record-chunks',
  generateBundle(_options, bundle) {
    for (const output of Object.values(bundle)) {
      if (output.type !== 'chunk') continue;
      chunks.set(output.fileName, {
        isEntry: output.isEntry,
        imports: output.imports,
        dynamicImports: output.dynamicImports,
        moduleIds: output.moduleIds,
        code: output.code,
      });
    }
  },
};

function packageOf(moduleId) {
  const match = /node_modules\/((?:@[^/]+\/)?[^/]+)/.exec(moduleId);
  return match ? match[1] : null;
}

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

try {
  await build({
    root: join(root, 'assets'),
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true },
    plugins: [recordChunks],
  });

  const entry = [...chunks].find(([, chunk]) => chunk.isEntry)?.[0];
  if (!entry) throw new Error('the build produced no entry chunk');
  const closure = new Set();
  const visit = (fileName) => {
    if (closure.has(fileName)) return;
    closure.add(fileName);
    for (const imported of chunks.get(fileName)?.imports ?? []) visit(imported);
  };
  visit(entry);

  let rawTotal = 0;
  let gzipTotal = 0;
  console.log('Loaded before the first view (entry and its static imports):');
  for (const fileName of closure) {
    const code = Buffer.from(chunks.get(fileName).code);
    const gzip = gzipSync(code, { level: 9 }).length;
    rawTotal += code.length;
    gzipTotal += gzip;
    console.log(`  ${fileName}: ${kib(code.length)} raw, ${kib(gzip)} gzip`);
  }

  const packagesIn = (fileNames) =>
    new Set([...fileNames].flatMap((fileName) => chunks.get(fileName).moduleIds.map(packageOf).filter(Boolean)));
  const entryPackages = packagesIn(closure);
  const lazy = [...chunks.keys()].filter((fileName) => !closure.has(fileName));
  console.log(`Packages in the entry: ${[...entryPackages].sort().join(', ') || '(none)'}`);
  console.log(`Chunks loaded on demand: ${lazy.length}`);
  for (const fileName of lazy) {
    const code = Buffer.from(chunks.get(fileName).code);
    const packages = [...packagesIn([fileName])].sort().join(', ');
    console.log(`  ${fileName}: ${kib(gzipSync(code, { level: 9 }).length)} gzip${packages ? ` (${packages})` : ''}`);
  }

  const misplaced = heavyPackages.filter((name) => entryPackages.has(name));
  const lazyPackages = packagesIn(lazy);
  for (const name of heavyPackages) {
    const where = entryPackages.has(name) ? 'IN THE ENTRY' : lazyPackages.has(name) ? 'on demand' : 'not used yet';
    console.log(`  heavy package ${name}: ${where}`);
  }
  console.log(`Entry total: ${kib(rawTotal)} raw, ${kib(gzipTotal)} gzip (budget ${kib(budgetBytes)} gzip)`);
  process.exitCode = gzipTotal > budgetBytes || misplaced.length > 0 ? 1 : 0;
} finally {
  await rm(outDir, { recursive: true, force: true });
}
