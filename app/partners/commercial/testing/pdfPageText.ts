// Reads back what a package page says, for tests: the text each page draws with the standard
// fonts (pdf-lib writes it as hex strings shown with Tj), decoded from its content streams.
import { decodePDFRawStream, PDFArray, PDFDocument, PDFRawStream, PDFRef } from 'pdf-lib';

function streamText(document: PDFDocument, reference: unknown): string {
  const object = reference instanceof PDFRef ? document.context.lookup(reference) : reference;
  if (object instanceof PDFArray) return object.asArray().map((entry) => streamText(document, entry)).join('\n');
  if (object instanceof PDFRawStream) return new TextDecoder('latin1').decode(decodePDFRawStream(object).decode());
  return '';
}

function shownTexts(content: string): string[] {
  const texts: string[] = [];
  for (const match of content.matchAll(/<([0-9A-Fa-f]*)>\s*Tj/g)) {
    const hex = match[1] ?? '';
    let text = '';
    for (let i = 0; i + 1 < hex.length; i += 2) text += String.fromCharCode(parseInt(hex.slice(i, i + 2), 16));
    texts.push(text);
  }
  return texts;
}


/** Every page's drawn texts, in page order. */
export async function packageTexts(bytes: Uint8Array): Promise<string[][]> {
  const document = await PDFDocument.load(bytes);
  return document.getPages().map((page) => shownTexts(streamText(document, page.node.Contents())));
}
