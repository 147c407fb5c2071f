// Generates the offline map style's glyphs once: signed-distance-field glyph ranges 0-255 and
// 256-511 for the font stack "Noto Sans Regular", drawn with @mapbox/tiny-sdf in headless
// Chromium from a Debian font (DejaVu Sans from fonts-dejavu-core; Noto Sans is not installed
// on these machines, and the stack name is what the style and the workspace's text layers ask
// for), written as the protobuf glyph files map renderers load. The local cloud embeds them.
// Run from the repository root: node localcloud/tools/map-style/build-glyphs.mjs [font.ttf]
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { PbfWriter } from 'pbf';
import { chromium } from 'playwright-core';

const require = createRequire(import.meta.url);
const fontFile = process.argv[2] ?? '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const stack = 'Noto Sans Regular';
const ranges = [[0, 255], [256, 511]];
const out = new URL('../../web/map/glyphs/', import.meta.url);

// The same drawing parameters map renderers use for glyphs they draw themselves.
const fontSize = 24;
const buffer = 3;
const radius = 8;

const tinySdfSource = readFileSync(require.resolve('@mapbox/tiny-sdf'), 'utf8').replace('export default class', 'class');
const fontBase64 = readFileSync(fontFile).toString('base64');

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  await page.route('**/*', (route) => route.abort());
  await page.setContent('<!doctype html><html><body></body></html>');
  const glyphs = await page.evaluate(
    async ({ source, font, fontSize, buffer, radius, ranges }) => {
      const face = new FontFace('GlyphSource', `url(data:font/ttf;base64,${font})`);
      document.fonts.add(await face.load());
      const TinySDF = new Function(`${source}; return TinySDF;`)();
      const sdf = new TinySDF({ fontSize, buffer, radius, cutoff: 0.25, fontFamily: 'GlyphSource', fontWeight: 'normal' });
      const result = {};
      for (const [first, last] of ranges) {
        const list = [];
        for (let id = first; id <= last; id++) {
          // Control characters have no shape; renderers skip ids they are not given.
          if (id < 32 || (id >= 127 && id < 160)) continue;
          const g = sdf.draw(String.fromCharCode(id));
          list.push({
            id,
            bitmap: g.glyphWidth && g.glyphHeight ? Array.from(g.data) : [],
            width: g.glyphWidth,
            height: g.glyphHeight,
            left: g.glyphLeft,
            top: g.glyphTop - 27, // baseline offset of the renderer's 24 px em box (as it does for local glyphs)
            advance: Math.round(g.glyphAdvance),
          });
        }
        result[`${first}-${last}`] = list;
      }
      return result;
    },
    { source: tinySdfSource, font: fontBase64, fontSize, buffer, radius, ranges },
  );
  mkdirSync(out, { recursive: true });
  for (const [range, list] of Object.entries(glyphs)) {
    const pbf = new PbfWriter();
    // glyphs { repeated fontstack stacks = 1 } fontstack { name = 1; range = 2; repeated glyph glyphs = 3 }
    pbf.writeMessage(1, (_, p) => {
      p.writeStringField(1, stack);
      p.writeStringField(2, range);
      for (const g of list) {
        p.writeMessage(3, (glyph, q) => {
          q.writeVarintField(1, glyph.id);
          if (glyph.bitmap.length) q.writeBytesField(2, Uint8Array.from(glyph.bitmap));
          q.writeVarintField(3, glyph.width);
          q.writeVarintField(4, glyph.height);
          q.writeSVarintField(5, glyph.left);
          q.writeSVarintField(6, glyph.top);
          q.writeVarintField(7, glyph.advance);
        }, g);
      }
    }, null);
    const bytes = pbf.finish();
    writeFileSync(new URL(`${range}.pbf`, out), bytes);
    console.log(`${range}.pbf: ${list.length} glyphs, ${(bytes.length / 1024).toFixed(0)} KiB`);
  }
} finally {
  await browser.close();
}
