// On demand: what the notifications view computes on every keystroke and delivery with 5 000
// notices (the filtered list, the summary counts and the type choices), beside a bare copy of
// the same list in the same run.
import { execFileSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { it } from 'vitest';
import {
  filterNotifications,
  notificationCounts,
  notificationTypeChoices,
  type NotificationRecord,
} from '../../app/activity/notificationRecords';

const types = ['reservation', 'user-linking', 'client-updated', 'vehicle', 'tax', 'community'];
const notices: NotificationRecord[] = Array.from({ length: 5000 }, (_, index) => ({
  id: `n${index}`,
  message: `Company event number ${index} for reservation R${index % 977}`,
  type: types[index % types.length],
  typeLabel: index % 3 === 0 ? undefined : `Label ${index % types.length}`,
  readed: index % 4 === 0,
  dismissed: index % 11 === 0,
  dismissed_at: index % 13 === 0 ? String(1_700_000_000_000 + index) : null,
  created_at: 1_700_000_000 + index,
  user: { email: `user${index % 50}@example.com` },
}));

function medianMs(work: () => unknown, rounds = 41): number {
  const times: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[Math.floor(rounds / 2)]!;
}

it('filters 5 000 notices', () => {
  const view = (search: string) => {
    filterNotifications(notices, { status: 'active', type: 'Label 1', search });
    notificationCounts(notices);
    notificationTypeChoices(notices);
  };
  view('');
  const bare = medianMs(() => notices.filter((notice) => notice.id !== ''));
  const noSearch = medianMs(() => view(''));
  const withSearch = medianMs(() => view('reservation r12'));
  const load = execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load average: /, '');
  console.log(
    `notifications view, 5000 notices (median of 41): bare copy ${bare.toFixed(2)} ms, ` +
      `filter + counts + types ${noSearch.toFixed(2)} ms, with a search phrase ${withSearch.toFixed(2)} ms; load average ${load}`,
  );
});
