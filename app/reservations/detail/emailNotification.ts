/** The e-mail notification dialog's decisions: previews, recipients and how many mails go out. */
import { capitalizeWords, firstText, member, numberOrNull } from '../../payments/money';

type Members = Record<string, unknown>;

/** The note rebuilds the preview this long after the last keystroke. */
export const NOTE_REBUILD_DELAY_MS = 500;

export interface EmailPreview extends Members {
  recipientKey: string;
}

/** The previews of an answer, each with a recipient key ("recipient-{i}" when missing). */
export function readPreviews(answer: unknown): EmailPreview[] {
  const data = member(answer, 'data');
  const found = [member(answer, 'mails'), member(data, 'mails'), data, answer].find((candidate) => Array.isArray(candidate));
  const list = Array.isArray(found) ? found : [];
  return list
    .filter((entry): entry is Members => Boolean(entry) && typeof entry === 'object')
    .map((entry, index) => ({ ...entry, recipientKey: firstText(entry['recipientKey']) || `recipient-${index}` }));
}

/** Every recipient the first time; later only the chosen keys that still exist. */
export function keptRecipients(previous: readonly string[] | null, previews: readonly EmailPreview[]): string[] {
  const keys = previews.map((preview) => preview.recipientKey);
  return previous === null ? keys : previous.filter((key) => keys.includes(key));
}

export function recipientLabel(preview: Members): string {
  return capitalizeWords(firstText(preview['recipientLabel'], preview['recipientType']) || 'Recipient');
}

export function previewSubject(preview: Members): string {
  return firstText(preview['subject'], member(preview['message'], 'subject')) || 'Reservation notification';
}

export function previewHtml(preview: Members): string {
  return firstText(preview['html'], member(preview['message'], 'html'));
}

export function previewText(preview: Members): string {
  return firstText(preview['text'], preview['body']);
}

const FORBIDDEN = '[^\\s@,;<>]+';
const EMAIL_SHAPE = new RegExp(`^${FORBIDDEN}@${FORBIDDEN}\\.${FORBIDDEN}$`);

/** Empty is valid (the field is optional); otherwise one plain address of at most 254 characters. */
export function isValidAdditionalEmail(value: string): boolean {
  const text = value.trim();
  if (!text) return true;
  if (text.length > 254 || /[\r\n]/.test(value)) return false;
  // The domain part holds the full stop; "a@b.c.d" splits at the last one but every piece is checked.
  const at = text.indexOf('@');
  if (at < 0 || text.indexOf('@', at + 1) >= 0) return false;
  return EMAIL_SHAPE.test(`${text.slice(0, at)}@${text.slice(at + 1)}`);
}

/** Chosen recipients, plus one for a valid additional address that is not already among them. */
export function emailsToSend(previews: readonly EmailPreview[], chosen: readonly string[], additional: string): number {
  const chosenPreviews = previews.filter((preview) => chosen.includes(preview.recipientKey));
  const extra = additional.trim().toLowerCase();
  const counted =
    extra !== '' &&
    isValidAdditionalEmail(additional) &&
    !chosenPreviews.some((preview) => firstText(preview['to']).toLowerCase() === extra);
  return chosenPreviews.length + (counted ? 1 : 0);
}

export function sendLabel(count: number): string {
  return `Send ${count} ${count === 1 ? 'email' : 'emails'}`;
}

export function queuedMessage(answer: unknown, fallback: number): string {
  const count = numberOrNull(member(answer, 'queuedCount')) ?? numberOrNull(member(member(answer, 'data'), 'queuedCount')) ?? fallback;
  return `${count} ${count === 1 ? 'email' : 'emails'} queued correctly.`;
}

// ---- Actions and delivery history of the e-mails tab ----

export function actionLabel(action: Members): string {
  return firstText(action['label'], action['name'], action['title']) || 'Email notification';
}

export function actionDescription(action: Members): string {
  return firstText(action['description']) || 'Review recipients, preview, and send';
}

export function mailSummary(mail: Members): { subject: string; recipient: string; state: string; time: unknown } {
  const delivery = member(mail, 'delivery');
  return {
    subject: firstText(mail['subject'], member(mail['message'], 'subject'), mail['mailType'], mail['type']) || 'Reservation email',
    recipient: `${firstText(mail['recipientLabel'], mail['recipientType']) || 'Recipient'} · ${firstText(mail['to'], mail['recipient'], mail['email']) || '—'}`,
    state: firstText(member(delivery, 'state'), mail['status']) || (mail['sent'] === true ? 'Sent' : 'Queued'),
    time: member(delivery, 'endTime') ?? mail['createdAt'] ?? mail['date'] ?? mail['sentAt'],
  };
}
