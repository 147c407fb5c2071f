// On demand: validating and scoring a full rate model, which the rate detail does on every
// keystroke (the report, the completeness, the tab badges and the summary), beside a plain deep
// copy of the same model in the same run.
import { expect, it } from 'vitest';
import { rateCompleteness, validateRates } from '../../app/rates/rateModel';
import { summaryTexts, tabBadges } from '../../app/rates/detail/rateDetail';
import { fullRateModel, loadAverage, ms, timings } from './benchSupport';

it('validates and scores a full rate model', () => {
  const vehicleType = { id: 'vt', type: 'Bench sedan', rates: fullRateModel() };
  expect(rateCompleteness(vehicleType)).toBe(100);
  const rounds = 2001;
  for (let warm = 0; warm < 200; warm += 1) rateCompleteness(vehicleType);
  const copy = timings(() => structuredClone(vehicleType), rounds);
  const validate = timings(() => validateRates(vehicleType), rounds);
  const keystroke = timings(() => {
    const report = validateRates(vehicleType);
    rateCompleteness(vehicleType);
    tabBadges(report);
    summaryTexts(report);
  }, rounds);
  console.log(
    `rate model (10 bands, 12 tiers, 40 flat rates, 20 add-ons), median / p95 of ${rounds}: ` +
      `structuredClone baseline ${ms(copy.median)} / ${ms(copy.p95)}, validateRates ${ms(validate.median)} / ${ms(validate.p95)}, ` +
      `report + completeness + badges + summary ${ms(keystroke.median)} / ${ms(keystroke.p95)}; load average ${loadAverage()}`,
  );
});
