/** The lookups' time and fare helpers in the shape the record conversions take them. */
import type { FormConversions } from './formRecord';
import { minimumHourlyMinutes, pickupInstant, pickupWallClock, restoreFare } from './lookups';

export const formConversions: FormConversions = {
  wallClock(seconds, timeZone) {
    const clock = pickupWallClock(seconds, timeZone);
    return clock.ok ? clock.value : null;
  },
  pickupInstant(date, time, timeZone, stored) {
    const instant = pickupInstant(date, time, timeZone, stored);
    return instant.ok ? instant.value : null;
  },
  restoreFare: (record, vehicleRates) => restoreFare(record, vehicleRates) as Record<string, unknown> | null,
  minimumHourlyMinutes: (serviceType) => minimumHourlyMinutes(serviceType),
};
