export { prepareCapeUpload, type PreparedCape } from './prepareCapeUpload';
export { CapeLimits, CapeTexts } from './capeLimits';
