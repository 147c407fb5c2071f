/**
 * Which of a reservation's offers counts as the assigned one for reports: the offer assigned
 * (or put on hold) most recently, else the latest selected one.
 */
import { isObject, readInstant, type Members } from './reportValues';

const ASSIGNED_NAMES = new Set(['assigned', 'on hold']);

function namesAssigned(status: unknown, statusMap: Record<string, string>): boolean {
  if (typeof status !== 'string' && typeof status !== 'number') return false;
  const name = statusMap[String(status)];
  return typeof name === 'string' && ASSIGNED_NAMES.has(name.trim().toLowerCase());
}

function assignmentTime(offer: Members, statusMap: Record<string, string>): number {
  const timeline = Array.isArray(offer.timeline) ? offer.timeline : [];
  for (let index = timeline.length - 1; index >= 0; index -= 1) {
    const entry: unknown = timeline[index];
    if (isObject(entry) && namesAssigned(entry.status, statusMap)) return readInstant(entry.timestamp) ?? 0;
  }
  return readInstant(offer.timestamp) ?? 0;
}

export function assignedOffer(offers: readonly unknown[], statusMap: Record<string, string>): Members | undefined {
  const all = offers.filter(isObject);
  let candidates = all.filter((offer) => namesAssigned(offer.status, statusMap));
  if (candidates.length === 0) candidates = all.filter((offer) => Boolean(offer.selected));
  let best: Members | undefined;
  let bestTime = -Infinity;
  for (const offer of candidates) {
    const time = assignmentTime(offer, statusMap);
    if (time > bestTime) {
      best = offer;
      bestTime = time;
    }
  }
  return best;
}
