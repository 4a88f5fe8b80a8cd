// The page settings of this build, read by the addons that follow: the profile part of the locale
// file names, and the build name, which also suffixes the addons' storage keys. The other settings
// the addons know keep their defaults. A data block at the head of the addon region, so an
// exported page, which carries no addons, carries no settings either.
window.QUVO3D_defaultLocaleProfile = 'm1ni';
window.QUVO3D_buildName = 'tuvel';
