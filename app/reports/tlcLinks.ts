/** The TLC's information pages the submission dialog links to (build settings). */
export interface TlcLink {
  label: string;
  href: string;
}

export function tlcLinks(): TlcLink[] {
  const env = import.meta.env;
  return [
    { label: 'TLC trip-record instructions', href: env.VITE_TLC_TRIP_RECORD_INSTRUCTIONS_URL ?? 'https://www.nyc.gov/site/tlc/businesses/trip-record-submissions.page' },
    { label: 'Dispatch App Disclosure', href: env.VITE_TLC_DISPATCH_APP_DISCLOSURE_URL ?? 'https://www.nyc.gov/site/tlc/businesses/dispatch-app-disclosure.page' },
    { label: 'Information-security affirmation', href: env.VITE_TLC_INFORMATION_SECURITY_URL ?? 'https://www.nyc.gov/site/tlc/businesses/information-security.page' },
  ];
}
