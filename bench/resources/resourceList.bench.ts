// The resource list with 2 000 records of one kind under happy-dom: how many row components a
// live change of one record redraws (Vue's own update hook counts them), and how long it takes.
// Search timings are measured in Chromium (chromiumList.bench.ts); happy-dom's DOM is far
// slower than a browser's and would say little about them.
import { flushPromises, mount } from '@vue/test-utils';
import { expect, it } from 'vitest';
import { nextTick, type ComponentOptions, type ComponentPublicInstance } from 'vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { liveRecordMemory } from '../../app/resources/repository/liveRecords';
import type { ListRecord } from '../../app/resources/list/resourceList';
import { resourceListDependenciesKey, type ResourceListDependencies } from '../../app/resources/list/resourceListDependencies';
import ResourceListView from '../../app/resources/list/ResourceListView.vue';

const recordCount = 2000;
const cities = ['Queens', 'Brooklyn', 'Newark', 'Stamford', 'Yonkers', 'Hoboken', 'Manhattan', 'Bronx'];

function client(index: number, revision = 0): ListRecord {
  return {
    id: `client-${index}`,
    type: index % 3 === 0 ? 'corporate' : 'individual',
    firstName: `Client ${index}`,
    lastName: `Family ${index % 97}`,
    email: `client${index}@example.test`,
    phone: `+1 212 555 ${String(index).padStart(4, '0')}`,
    additionalPhone: '',
    companyProfile: null,
    address: { city: cities[index % cities.length], street: `${index} Main Street` },
    notes: `Prefers the ${index % 2 ? 'sedan' : 'SUV'}; revision ${revision}`,
  };
}

function percentile(samples: number[], fraction: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))]!;
}

const format = (ms: number) => `${ms.toFixed(2)} ms`;

it('redraws only the row of a changed record among 2 000', async () => {
  let deliver: (records: ListRecord[]) => void = () => undefined;
  const dependencies: ResourceListDependencies = {
    companyUid: () => 'company-1',
    listenToResources: (_uid, _definition, onRecords) => {
      deliver = onRecords as (records: ListRecord[]) => void;
      return () => undefined;
    },
    listenToOptions: () => {
      throw new Error('not used by clients');
    },
    setResourceEnabled: async () => undefined,
    saveManualOrder: async () => undefined,
  };
  let rowUpdates = 0;
  const countRowUpdates: ComponentOptions = {
    updated(this: ComponentPublicInstance) {
      if (this.$options.__name === 'ResourceListRow') rowUpdates += 1;
    },
  };
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/resources/:resourceKey', component: ResourceListView, props: true },
      { path: '/resources/:resourceKey/:id', component: { template: '<p />' } },
    ],
  });
  await router.push('/resources/clients');
  const wrapper = mount(
    { template: '<RouterView />' },
    {
      global: { plugins: [router], mixins: [countRowUpdates], provide: { [resourceListDependenciesKey as symbol]: dependencies } },
      attachTo: document.body,
    },
  );
  await flushPromises();

  const memory = liveRecordMemory<ListRecord>();
  const documents = (revisionOf: (index: number) => number) =>
    Array.from({ length: recordCount }, (_, index) => ({ id: `client-${index}`, build: () => client(index, revisionOf(index)) }));
  deliver(memory.next(documents(() => 0), new Set(Array.from({ length: recordCount }, (_, index) => `client-${index}`))));
  await nextTick();

  await wrapper.get('.paginator-size select').setValue('100');
  await nextTick();
  const liveSamples: number[] = [];
  const rowsRedrawn: number[] = [];
  for (let revision = 1; revision <= 20; revision += 1) {
    const changed = `client-${revision % 100}`;
    const records = memory.next(
      documents((index) => (`client-${index}` === changed ? revision : 0)),
      new Set([changed]),
    );
    rowUpdates = 0;
    const started = performance.now();
    deliver(records);
    await nextTick();
    liveSamples.push(performance.now() - started);
    rowsRedrawn.push(rowUpdates);
  }
  wrapper.unmount();

  console.log(
    [
      `records: ${recordCount}`,
      `live change of one record (100 rows shown): median ${format(percentile(liveSamples, 0.5))}, p95 ${format(percentile(liveSamples, 0.95))}; rows redrawn per change: ${[...new Set(rowsRedrawn)].join(', ')}`,
    ].join('\n'),
  );
  expect(new Set(rowsRedrawn)).toEqual(new Set([1]));
});
