// The import graph of app/: no module may reach itself through its imports, and the workspace
// core never imports a feature (the application's root in app/workspace/ wires them together).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const appRoot = resolve(__dirname);
const CORE = 'core/';
// The route table still names each feature's view by a lazy import; it moves to app/workspace/
// once the routes being added in parallel have landed. Lazy imports create no evaluation cycle.
const LAZY_FEATURE_IMPORTS_ALLOWED = new Set(['core/router/routes.ts']);

interface ImportEdge {
  from: string;
  to: string;
  lazy: boolean;
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|vue)$/.test(name) && !/\.test\.ts$/.test(name) && !name.endsWith('.d.ts') ? [path] : [];
  });
}

function resolveImport(fromFile: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(fromFile), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.vue`, join(base, 'index.ts')]) {
    try {
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // try the next form
    }
  }
  return null;
}

/** Value imports and re-exports of a module; `import type` and `export type` carry no code. */
export function importEdges(file: string, text: string): ImportEdge[] {
  const edges: ImportEdge[] = [];
  const statics = /^\s*(?:import|export)\s+(?!type\s)(?:[^'"`;]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;
  const lazies = /import\(\s*['"]([^'"]+)['"]\s*\)/g;
  for (const [pattern, lazy] of [[statics, false], [lazies, true]] as const) {
    for (const match of text.matchAll(pattern)) {
      const target = resolveImport(file, match[1]!);
      if (target) edges.push({ from: relative(appRoot, file), to: relative(appRoot, target), lazy });
    }
  }
  return edges;
}

function appImportEdges(): ImportEdge[] {
  return sourceFiles(appRoot).flatMap((file) => importEdges(file, readFileSync(file, 'utf8')));
}

/** The cycles among static imports, each as the list of modules around it. */
export function findCycles(edges: readonly ImportEdge[]): string[][] {
  const next = new Map<string, string[]>();
  for (const edge of edges) if (!edge.lazy) next.set(edge.from, [...(next.get(edge.from) ?? []), edge.to]);
  const cycles: string[][] = [];
  const state = new Map<string, 'open' | 'done'>();
  const stack: string[] = [];
  const visit = (module: string) => {
    state.set(module, 'open');
    stack.push(module);
    for (const target of next.get(module) ?? []) {
      if (state.get(target) === 'open') cycles.push([...stack.slice(stack.indexOf(target)), target]);
      else if (!state.has(target)) visit(target);
    }
    stack.pop();
    state.set(module, 'done');
  };
  for (const module of next.keys()) if (!state.has(module)) visit(module);
  return cycles;
}

describe('the import graph of app/', () => {
  const edges = appImportEdges();

  it('finds the imports it checks', () => {
    expect(edges.some((edge) => edge.from === 'main.ts' && edge.to === 'workspace/wireWorkspace.ts')).toBe(true);
    expect(findCycles([
      { from: 'a.ts', to: 'b.ts', lazy: false },
      { from: 'b.ts', to: 'a.ts', lazy: false },
    ])).toEqual([['a.ts', 'b.ts', 'a.ts']]);
    expect(importEdges(join(appRoot, 'x.ts'), "import type { A } from './main';\nexport type { B } from './main';")).toEqual([]);
  });

  it('has no cycle', () => {
    expect(findCycles(edges).map((cycle) => cycle.join(' → '))).toEqual([]);
  });

  it('keeps core free of feature imports', () => {
    const intoFeatures = edges.filter(
      (edge) =>
        edge.from.startsWith(CORE) &&
        !edge.to.startsWith(CORE) &&
        !(edge.lazy && LAZY_FEATURE_IMPORTS_ALLOWED.has(edge.from)),
    );
    expect(intoFeatures.map((edge) => `${edge.from} → ${edge.to}`)).toEqual([]);
  });
});
