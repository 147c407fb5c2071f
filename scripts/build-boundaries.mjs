// Builds the administrative boundaries the local cloud's boundary stand-in answers from, once,
// from the Census 2017 shapes in us-atlas (the same package the offline map style is built
// from), into localcloud/fixtures/boundaries.geojson. Run from the repository root:
//   node scripts/build-boundaries.mjs
// Features are written most local first (smallest area first; for equal shapes the finer
// level first), which is the order the stand-in answers in.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { feature, merge } from 'topojson-client';

const require = createRequire(import.meta.url);
const us = JSON.parse(readFileSync(require.resolve('us-atlas/counties-10m.json'), 'utf8'));
const out = new URL('../localcloud/fixtures/boundaries.geojson', import.meta.url);

const STATES = { 36: ['New York', 'NY'], 34: ['New Jersey', 'NJ'], '09': ['Connecticut', 'CT'], '06': ['California', 'CA'] };
const COUNTIES = {
  36005: 'Bronx County', 36047: 'Kings County', 36061: 'New York County', 36081: 'Queens County', 36085: 'Richmond County',
  36119: 'Westchester County', 36059: 'Nassau County', 34017: 'Hudson County', 34013: 'Essex County', 34003: 'Bergen County',
  '09001': 'Fairfield County', '06037': 'Los Angeles County',
};
const NEW_YORK_CITY = ['36005', '36047', '36061', '36081', '36085'];
const DISTRICTS = { 36061: 'Manhattan', 36047: 'Brooklyn' };
// Finer levels sort first when two features have the same shape (Manhattan before New York County).
const LEVEL_RANK = { district: 0, city: 1, county: 2, state: 3, country_part: 4, country: 5 };

// Counties keep about 100 m; states and the nation about 1 km, which keeps the file small and
// still puts every borough inside its state and the nation.
function rounder(decimals) {
  const factor = 10 ** decimals;
  const round = (value) => Math.round(value * factor) / factor;
  const ring = (positions) => {
    const points = positions.map(([x, y]) => [round(x), round(y)]);
    const kept = points.filter((p, i) => i === 0 || p[0] !== points[i - 1][0] || p[1] !== points[i - 1][1]);
    const [first] = kept;
    const last = kept[kept.length - 1];
    if (first[0] !== last[0] || first[1] !== last[1]) kept.push([...first]);
    return kept;
  };
  return (geometry) => {
    const polygons = (geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.coordinates)
      .map((polygon) => polygon.map(ring).filter((r) => r.length >= 4))
      .filter((polygon) => polygon.length > 0);
    return polygons.length === 1 ? { type: 'Polygon', coordinates: polygons[0] } : { type: 'MultiPolygon', coordinates: polygons };
  };
}
const fine = rounder(3);
const coarse = rounder(2);

// Shoelace area of the outer rings, in square degrees: enough to order nested shapes.
function area(geometry) {
  const polygons = geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.coordinates;
  let total = 0;
  for (const [outer] of polygons) {
    let sum = 0;
    for (let i = 0, j = outer.length - 1; i < outer.length; j = i++) sum += (outer[j][0] + outer[i][0]) * (outer[j][1] - outer[i][1]);
    total += Math.abs(sum) / 2;
  }
  return total;
}

function boundary(level, name, geometry, place) {
  return {
    type: 'Feature',
    properties: { name, categories: ['administrative', `administrative.${level}_level`], country: 'United States', ...place, place_id: `standin-${level}-${name.toLowerCase().replace(/[^a-z0-9]+/g, '-')}` },
    geometry,
  };
}

const countyGeometries = us.objects.counties.geometries;
const countyShape = (id) => feature(us, countyGeometries.find((g) => g.id === id)).geometry;
const features = [];

for (const [id, name] of Object.entries(COUNTIES)) {
  const [state] = STATES[id.slice(0, 2)];
  const geometry = fine(countyShape(id));
  features.push(boundary('county', name, geometry, { state, county: name }));
  if (DISTRICTS[id]) features.push(boundary('district', DISTRICTS[id], geometry, { state, county: name, city: 'New York' }));
}

// New York City: the five boroughs as one shape (shared borders dissolved).
const city = merge(us, countyGeometries.filter((g) => NEW_YORK_CITY.includes(g.id)));
features.push(boundary('city', 'New York', fine(city), { state: 'New York' }));

for (const [id, [name, code]] of Object.entries(STATES)) {
  const shape = feature(us, us.objects.states.geometries.find((g) => g.id === id)).geometry;
  features.push(boundary('state', name, coarse(shape), { state: name, state_code: code }));
}
features.push(boundary('country', 'United States', coarse(feature(us, us.objects.nation.geometries[0]).geometry), { country_code: 'us' }));

// Three islands far out in the Atlantic, for the many-rings case; the middle one has a lagoon
// (a hole) that fences must ignore. Test point: 30.5, -40.5 (on the first island).
const square = (x, y, size) => [[x, y], [x + size, y], [x + size, y + size], [x, y + size], [x, y]];
features.push(
  boundary('county', 'Three Islands', {
    type: 'MultiPolygon',
    coordinates: [[square(-41, 30, 1)], [square(-39, 30, 1), square(-38.75, 30.25, 0.5)], [square(-37, 30, 1)]],
  }, { state: 'Test Waters', county: 'Three Islands' }),
);

const level = (f) => f.properties.categories[1].replace(/^administrative\.|_level$/g, '');
features.sort((a, b) => area(a.geometry) - area(b.geometry) || LEVEL_RANK[level(a)] - LEVEL_RANK[level(b)]);

const text = JSON.stringify({ type: 'FeatureCollection', features });
writeFileSync(out, text + '\n');
console.log(`boundaries.geojson: ${features.length} features, ${(text.length / 1024).toFixed(0)} KiB`);
