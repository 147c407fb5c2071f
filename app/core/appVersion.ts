import { isHostPresent, queryHostVersion } from './host';

const developmentLabel = 'Development';
let versionLabel: Promise<string> | null = null;

/** The application version text; asked of the host once per run, "Development" in a plain browser. */
export function appVersionLabel(): Promise<string> {
  if (!versionLabel) {
    versionLabel = isHostPresent()
      ? queryHostVersion().then(
          (version) => version.trim() || developmentLabel,
          () => developmentLabel,
        )
      : Promise.resolve(developmentLabel);
  }
  return versionLabel;
}
