// The import graph of app/: no module may reach itself through its imports, and the workspace
// core never imports a feature (the application's root in app/workspace/ wires them together).
import { describe, expect, it } from 'vitest';

// Every source module of app/ as text, keyed by its path relative to app/ ("core/…/x.ts").
const sources: Record<string, string> = Object.fromEntries(
  Object.entries(
    import.meta.glob<string>(['./**/*.ts', './**/*.vue', '!./**/*.test.ts', '!./**/*.d.ts'], {
      query: '?raw',
      import: 'default',
      eager: true,
    }),
  ).map(([path, text]) => [path.slice(2), text]),
);

const CORE = 'core/';
// The route table still names each feature's view by a lazy import; it moves to app/workspace/
// once the routes being added in parallel have landed. Lazy imports create no evaluation cycle.
const LAZY_FEATURE_IMPORTS_ALLOWED = new Set(['core/router/routes.ts']);

interface ImportEdge {
  from: string;
  to: string;
  lazy: boolean;
}

/** A relative specifier joined to the importing module's folder, dot segments resolved. */
function joinPath(fromFile: string, specifier: string): string {
  const segments = fromFile.split('/').slice(0, -1);
  for (const segment of specifier.split('/')) {
    if (segment === '..') segments.pop();
    else if (segment !== '.') segments.push(segment);
  }
  return segments.join('/');
}

function resolveImport(fromFile: string, specifier: string, known: ReadonlySet<string>): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = joinPath(fromFile, specifier);
  return [base, `${base}.ts`, `${base}.vue`, `${base}/index.ts`].find((candidate) => known.has(candidate)) ?? null;
}

/** Value imports and re-exports of a module; `import type` and `export type` carry no code. */
function importEdges(file: string, text: string, known: ReadonlySet<string>): ImportEdge[] {
  const edges: ImportEdge[] = [];
  const statics = /^\s*(?:import|export)\s+(?!type\s)(?:[^'"`;]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;
  const lazies = /import\(\s*['"]([^'"]+)['"]\s*\)/g;
  for (const [pattern, lazy] of [[statics, false], [lazies, true]] as const) {
    for (const match of text.matchAll(pattern)) {
      const target = resolveImport(file, match[1]!, known);
      if (target) edges.push({ from: file, to: target, lazy });
    }
  }
  return edges;
}

function appImportEdges(): ImportEdge[] {
  const known = new Set(Object.keys(sources));
  return Object.entries(sources).flatMap(([file, text]) => importEdges(file, text, known));
}

/** The cycles among static imports, each as the list of modules around it. */
function findCycles(edges: readonly ImportEdge[]): string[][] {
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
    expect(edges.some((edge) => edge.from === 'core/shell/DesktopShell.vue' && edge.to === 'core/shell/shellResources.ts')).toBe(true);
    expect(findCycles([
      { from: 'a.ts', to: 'b.ts', lazy: false },
      { from: 'b.ts', to: 'a.ts', lazy: false },
    ])).toEqual([['a.ts', 'b.ts', 'a.ts']]);
    expect(importEdges('x.ts', "import type { A } from './main';\nexport type { B } from './main';", new Set(['main.ts']))).toEqual([]);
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
