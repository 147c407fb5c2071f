// The passenger app's links for one company profile: the share link opened on a phone, the two
// app schemes, and the address of its QR image.

export const QR_PATH = '/v1/create-qr-code/';

export interface LinkInputs {
  companyUid: string;
  profileId: string;
  name: string;
}

export function passengerLinkQuery(inputs: LinkInputs): string {
  return new URLSearchParams({ ownerId: inputs.companyUid, userId: inputs.companyUid, companyId: inputs.profileId, name: inputs.name }).toString();
}

export function passengerLinks(origin: string, inputs: LinkInputs): { shareLink: string; deepLink: string; alternateLink: string } {
  const query = passengerLinkQuery(inputs);
  return {
    shareLink: `${origin.replace(/\/+$/, '')}/passenger-app?${query}`,
    deepLink: `quorvan://company?${query}`,
    alternateLink: `stelvo-passenger://company?${query}`,
  };
}

/** The QR image of the share link; the link is encoded exactly once, as the `data` member. */
export function qrImageAddress(qrBase: string, shareLink: string): string {
  const query = new URLSearchParams({ size: '220x220', margin: '12', data: shareLink });
  return `${qrBase.replace(/\/+$/, '')}${QR_PATH}?${query.toString()}`;
}
