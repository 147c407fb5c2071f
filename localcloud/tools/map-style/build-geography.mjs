// Builds the offline map style's geography once, from npm data packages (Natural Earth 1:110m
// countries from world-atlas; US states and counties, Census 2017, from us-atlas), into
// localcloud/web/map/*.geojson, which the local cloud embeds and serves under /styles/liberty.
// Run from the repository root: node localcloud/tools/map-style/build-geography.mjs
// Coordinates are rounded to 3 decimals (about 100 m) to keep the files small.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { feature, mesh } from 'topojson-client';

const require = createRequire(import.meta.url);
const load = (name) => JSON.parse(readFileSync(require.resolve(name), 'utf8'));
const out = new URL('../../web/map/', import.meta.url);

const round = (value) => Math.round(value * 1000) / 1000;
function rounded(coordinates) {
  if (typeof coordinates[0] === 'number') return [round(coordinates[0]), round(coordinates[1])];
  const points = coordinates.map(rounded);
  // Rounding leaves repeated points behind; a ring or line keeps its first and last.
  if (typeof points[0][0] === 'number') {
    return points.filter((p, i) => i === 0 || i === points.length - 1 || p[0] !== points[i - 1][0] || p[1] !== points[i - 1][1]);
  }
  return points;
}
function geometry(g) {
  return { type: g.type, coordinates: rounded(g.coordinates) };
}
function write(name, features) {
  const text = JSON.stringify({ type: 'FeatureCollection', features });
  writeFileSync(new URL(name, out), text + '\n');
  console.log(`${name}: ${features.length} features, ${(text.length / 1024).toFixed(0)} KiB`);
}

const world = load('world-atlas/countries-110m.json');
const us = load('us-atlas/counties-10m.json');
// The United States' land comes from the 1:10m Census outline: the route maps zoom into New
// York, where the 1:110m coast would cover Long Island Sound and the harbour.
const usLand = feature(us, us.objects.nation);
const usGeometry = (usLand.features ? usLand.features[0] : usLand).geometry;
const countries = feature(world, world.objects.countries).features
  .filter((f) => f.geometry)
  .map((f) => ({
    type: 'Feature',
    properties: { kind: 'country', name: f.properties.name },
    geometry: geometry(f.properties.name === 'United States of America' ? usGeometry : f.geometry),
  }));
write('countries.geojson', countries);

const wantedStates = new Set(['36', '34', '09']); // New York, New Jersey, Connecticut
const stateNames = new Map(us.objects.states.geometries.map((g) => [g.id, g.properties.name]));
const boundaries = [
  { kind: 'country', geometry: mesh(world, world.objects.countries, (a, b) => a !== b) },
  { kind: 'state', geometry: mesh(us, us.objects.states, (a, b) => a !== b) },
  {
    kind: 'county',
    geometry: mesh(us, us.objects.counties, (a, b) => a !== b && wantedStates.has(String(a.id).slice(0, 2)) && wantedStates.has(String(b.id).slice(0, 2))),
  },
].map(({ kind, geometry: g }) => ({ type: 'Feature', properties: { kind }, geometry: geometry(g) }));
write('boundaries.geojson', boundaries);

const counties = feature(us, us.objects.counties).features
  .filter((f) => wantedStates.has(String(f.id).slice(0, 2)))
  .map((f) => ({
    type: 'Feature',
    properties: { kind: 'county', name: f.properties.name, state: stateNames.get(String(f.id).slice(0, 2)) },
    geometry: geometry(f.geometry),
  }));
write('us-counties.geojson', counties);

// Place labels for the text layer: the cities the company drives in and a few far away.
const places = [
  ['New York', -74.006, 40.7128, 1], ['Newark', -74.1724, 40.7357, 2], ['Jersey City', -74.0776, 40.7282, 3],
  ['Yonkers', -73.8988, 40.9312, 3], ['Stamford', -73.5387, 41.0534, 2], ['Greenwich', -73.6285, 41.0262, 3],
  ['White Plains', -73.7629, 41.034, 3], ['Hoboken', -74.0324, 40.744, 3], ['Hempstead', -73.6187, 40.7062, 3],
  ['New Haven', -72.9279, 41.3083, 2], ['Hartford', -72.6851, 41.7658, 2], ['Trenton', -74.7429, 40.2204, 2],
  ['Albany', -73.7562, 42.6526, 2], ['Philadelphia', -75.1652, 39.9526, 1], ['Boston', -71.0589, 42.3601, 1],
  ['Washington', -77.0369, 38.9072, 1], ['Chicago', -87.6298, 41.8781, 1], ['Los Angeles', -118.2437, 34.0522, 1],
  ['Miami', -80.1918, 25.7617, 1], ['Toronto', -79.3832, 43.6532, 1], ['London', -0.1276, 51.5072, 1],
  ['Paris', 2.3522, 48.8566, 1],
].map(([name, lng, lat, rank]) => ({ type: 'Feature', properties: { kind: 'city', name, rank }, geometry: { type: 'Point', coordinates: [lng, lat] } }));
write('places.geojson', places);
