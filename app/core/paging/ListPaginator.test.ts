import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import ListPaginator from './ListPaginator.vue';

describe('ListPaginator', () => {
  it('shows the range, the page sizes and the page buttons', () => {
    const paginator = mount(ListPaginator, { props: { page: 100, pageSize: 10, total: 2000 } });
    expect(paginator.find('.paginator-range').text()).toBe('Showing 991–1000 of 2000');
    expect(paginator.findAll('option').map((option) => option.text())).toEqual(['10', '25', '50', '100']);
    expect(paginator.findAll('.paginator-pages > *').map((item) => item.attributes('aria-label') ?? item.text())).toEqual([
      'Previous page', '1', '…', '99', '100', '101', '…', '200', 'Next page',
    ]);
    expect(paginator.find('[aria-current="page"]').text()).toBe('100');
  });

  it('emits pages within bounds and page 1 after a new page size', async () => {
    const paginator = mount(ListPaginator, { props: { page: 1, pageSize: 25, total: 61 } });
    expect(paginator.find('[aria-label="Previous page"]').attributes('disabled')).toBeDefined();
    await paginator.find('[aria-label="Next page"]').trigger('click');
    await paginator.find('select').setValue('50');
    expect(paginator.emitted()).toMatchObject({ 'update:page': [[2], [1]], 'update:pageSize': [[50]] });
  });

  it('moves to the last page when the list shrinks, and hides itself when empty', async () => {
    const paginator = mount(ListPaginator, { props: { page: 3, pageSize: 25, total: 61 } });
    await paginator.setProps({ total: 30 });
    expect(paginator.emitted('update:page')).toEqual([[2]]);
    await paginator.setProps({ total: 0 });
    expect(paginator.find('footer').exists()).toBe(false);
  });
});
