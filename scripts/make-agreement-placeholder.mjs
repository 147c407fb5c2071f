// Writes the PLACEHOLDER of the Master Commercial Partner Agreement that the workspace embeds:
// eight US Letter pages of our own text, clearly marked as not the agreement. The company's
// legal text is supplied by whoever builds a release, at the same path.
//   node scripts/make-agreement-placeholder.mjs
import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, StandardFonts, rgb } from 'pdf-lib';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const target = join(
  root,
  'assets/public/docs/legal/commercial-partners/STELVO_Master_Commercial_Partner_Agreement_FINAL_EN_WEB.pdf',
);

const sections = [
  ['Placeholder notice', 'This document stands in for the Master Commercial Partner Agreement. It is not a contract and carries no legal terms. A release replaces it with the agreement text supplied by the company.'],
  ['Parties', 'Placeholder: the parties, their legal names and addresses appear here in the supplied agreement.'],
  ['Reservation intake', 'Placeholder: how a commercial partner submits reservations under the dispatching base is described here.'],
  ['Dispatch authority', 'Placeholder: the dispatching base keeps reservation acceptance, eligible driver and vehicle assignment and dispatch authority.'],
  ['Documents and records', 'Placeholder: the company documents a partner provides and keeps current are listed here.'],
  ['Payments and activation', 'Placeholder: deposits, payment terms and the activation of TLC functions are described here.'],
  ['Term and termination', 'Placeholder: how the relationship starts, continues and ends is described here.'],
  ['Electronic signature', 'Placeholder: the signature page appended after this document records the typed electronic signature.'],
];

function wrap(text, font, size, width) {
  const lines = [];
  let line = '';
  for (const word of text.split(/\s+/)) {
    const next = line ? `${line} ${word}` : word;
    if (line && font.widthOfTextAtSize(next, size) > width) {
      lines.push(line);
      line = word;
    } else line = next;
  }
  if (line) lines.push(line);
  return lines;
}

const document = await PDFDocument.create();
document.setTitle('PLACEHOLDER - Master Commercial Partner Agreement');
document.setProducer('Tovra Company placeholder generator');
// Fixed dates keep the committed file byte-stable across runs.
document.setCreationDate(new Date('2026-01-01T00:00:00Z'));
document.setModificationDate(new Date('2026-01-01T00:00:00Z'));
const regular = await document.embedFont(StandardFonts.Helvetica);
const bold = await document.embedFont(StandardFonts.HelveticaBold);
const red = rgb(0.7, 0.1, 0.1);

sections.forEach(([title, body], index) => {
  const page = document.addPage([612, 792]);
  page.drawRectangle({ x: 36, y: 736, width: 540, height: 30, color: rgb(1, 0.93, 0.93), borderColor: red, borderWidth: 1 });
  page.drawText('PLACEHOLDER - NOT THE AGREEMENT - REPLACED IN RELEASE BUILDS', { x: 48, y: 746, size: 11, font: bold, color: red });
  page.drawText('Master Commercial Partner Agreement (placeholder)', { x: 48, y: 700, size: 16, font: bold });
  page.drawText(`${index + 1}. ${title}`, { x: 48, y: 664, size: 13, font: bold });
  let y = 640;
  for (const line of wrap(body, regular, 11, 516)) {
    page.drawText(line, { x: 48, y, size: 11, font: regular });
    y -= 16;
  }
  page.drawText(`Page ${index + 1} of ${sections.length}`, { x: 48, y: 40, size: 9, font: regular, color: rgb(0.4, 0.4, 0.4) });
});

await mkdir(dirname(target), { recursive: true });
await writeFile(target, await document.save({ useObjectStreams: false }));
console.log(`Wrote ${target}`);
