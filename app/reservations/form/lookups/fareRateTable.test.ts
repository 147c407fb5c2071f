// A fare as the company's rate calculation answers it (captured from the local cloud's fare
// engine with the shared pricing fixtures), normalised by the form and shown by the rate table.
import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import ReservationRateTable from '../../../payments/ReservationRateTable.vue';
import answer from '../../../../tests/fixtures/pricing/vehicle-rates-answer.json';
import { chooseCandidate, normaliseFare } from './fare';

const money = (text: string) => Number(text.replace(/,/g, ''));

describe('a calculated fare in the rate table', () => {
  it('shows every line of the engine’s fare, each subtotal adding up to the total', () => {
    const fare = normaliseFare(chooseCandidate(answer, 'sedan')!['fare']);
    const wrapper = mount(ReservationRateTable, {
      props: { rateData: fare, autoRate: true, companyProfile: { saleTax: 8.875, creditCardFee: 3 }, currency: 'USD' },
    });
    const rows = wrapper.findAll('tbody tr').map((row) => row.findAll('th, td').map((cell) => cell.text()));
    expect(rows).toEqual([
      ['Taxable items'],
      ['Base rate (first 5)', '1.00', '40.00', '40.00'],
      ['mi', '3.70', '3.00', '11.10'],
      ['Stops', '1.00', '10.00', '10.00'],
      ['Total waiting time on stops', '20.00', '0.50', '10.00'],
      ['Weekday morning rush', '20.00%', '14.22', '14.22'],
      ['City surcharge', '5.00%', '—', '3.56'],
      ['Bottled water', '2.00', '5.00', '10.00'],
      ['Child seat', '1.00', '15.00', '15.00'],
      ['Fuel fee', '1.00', '3.00', '3.00'],
      ['Taxable subtotal (sales tax base)', '—', '—', '116.88'],
      ['Sale tax', '8.88%', '10.37', '10.37'],
      ['Non-taxable items'],
      ['NYS Congestion Surcharge (south of 96th St)', '1.00', '2.75', '2.75'],
      ['MTA CRZ Surcharge', '1.00', '0.75', '0.75'],
      ['Subtotal for credit-card fee', '—', '—', '130.75'],
      ['Credit card fee', '3.00%', '3.93', '3.93'],
      ['Subtotal before Black Car Fund', '—', '—', '134.68'],
      ['Black Car Fund', '2.25%', '—', '3.03'],
      ['Total', '—', '—', '137.71'],
    ]);
    const amount = (reference: string) => money(rows.find((row) => row[0] === reference)![3]!);
    const taxableItems = rows.slice(1, 10).reduce((sum, row) => sum + money(row[3]!), 0);
    expect(taxableItems).toBeCloseTo(amount('Taxable subtotal (sales tax base)'), 9);
    expect(amount('Taxable subtotal (sales tax base)') + amount('Sale tax') + 2.75 + 0.75).toBeCloseTo(amount('Subtotal for credit-card fee'), 9);
    expect(amount('Subtotal before Black Car Fund') + amount('Black Car Fund')).toBeCloseTo(amount('Total'), 9);
    expect(amount('Total')).toBe(fare!.price);
  });

  it('reads the quote-only vehicle’s candidate as a fare to quote by hand', () => {
    expect(normaliseFare(chooseCandidate(answer, 'bus')!['fare'])).toMatchObject({ price: 0, requestQuote: true, rateSpread: [] });
  });
});
